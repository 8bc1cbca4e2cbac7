// The home market's play-time heartbeat and token exchange. Any token is believed; its life starts when it is
// first seen.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PlayTimeService final : public BackendService {
 public:
  static constexpr std::string_view kHeartbeat = "/msg.mivo.check";
  static constexpr std::string_view kExchange = "/token.mivo.exchange";
  // The answer to an expired token.
  static constexpr int kSessionEnded = 4001003;

  using BackendService::BackendService;
  void install() override;

  Value check_period = 120;
  Seconds token_lifetime = 24h;

 private:
  Response beat(const std::string& token);
  Response exchange(const std::string& token);
  Seconds expiry_of(const std::string& token);

  std::map<std::string, Seconds> expiries_;
  int exchanges_ = 0;
};

}  // namespace vuvodez::sandbox
