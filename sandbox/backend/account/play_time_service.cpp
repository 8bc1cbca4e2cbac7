#include "sandbox/backend/account/play_time_service.h"

#include <cstdint>

#include "sandbox/backend/account/center_reply.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

int64_t milliseconds(Seconds time) { return static_cast<int64_t>(time.count() * 1000); }

}  // namespace

void PlayTimeService::install() {
  const auto serve = [this](std::string_view route,
                            Response (PlayTimeService::*handler)(const std::string&)) {
    route_center_api(backend_, route, [this, handler](const Value& data, const Value&) {
      const std::string token = data["token"].text();
      const bool is_alive = !token.empty() && expiry_of(token) > backend_.clock().wall_time();
      return is_alive ? (this->*handler)(token) : center_refusal(kSessionEnded, "session ended");
    });
  };
  serve(kHeartbeat, &PlayTimeService::beat);
  serve(kExchange, &PlayTimeService::exchange);
}

Response PlayTimeService::beat(const std::string& token) {
  return center_success(map({{"checkPeriod", check_period},
                             {"serverTime", milliseconds(backend_.clock().wall_time())},
                             {"tokenExpiredTime", milliseconds(expiry_of(token))}}));
}

Response PlayTimeService::exchange(const std::string& token) {
  return center_success(map({{"token", concat(token, "+", ++exchanges_)}}));
}

Seconds PlayTimeService::expiry_of(const std::string& token) {
  return expiries_.try_emplace(token, backend_.clock().wall_time() + token_lifetime).first->second;
}

}  // namespace vuvodez::sandbox
