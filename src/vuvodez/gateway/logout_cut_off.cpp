#include "vuvodez/gateway/logout_cut_off.h"

#include <utility>

#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr int kCutOffCode = QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID;

}  // namespace

LogoutCutOff::LogoutCutOff(Sdk& sdk, std::string_view operation) : sdk_(sdk), operation_(operation) {}

void LogoutCutOff::follow() {
  sdk_.use<Topics>().subscribe(topic::quarvel::LOGOUT, [this] { cut_off(); });
}

int64_t LogoutCutOff::hold(Callback cb, Values failure) {
  held_.emplace(++requests_, std::pair(std::move(cb), std::move(failure)));
  return requests_;
}

bool LogoutCutOff::release(int64_t id) { return held_.erase(id) > 0; }

Value LogoutCutOff::body_for(std::string_view operation) {
  return map({{"code", kCutOffCode}, {"message", concat(operation, " cut off by logout")}});
}

bool LogoutCutOff::is_cut_off(const Value& reply) const { return deep_equal(reply, body()); }

void LogoutCutOff::cut_off() {
  for (auto& [id, caller] : std::exchange(held_, {})) {
    sdk_.use<HostCalls>().answer_later(std::move(caller.first), std::move(caller.second));
  }
}

}  // namespace vuvodez
