// The cloud-play service: the server config of a cloud game and the two resource locks, behind either
// envelope (home market, or the account centre's edge site overseas). Each reply is a record that a test may
// change; the device token "ulto" of every request is decoded by code of this service's own.
#pragma once

#include <optional>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

// The fields of a device token.
struct UltoToken {
  int version = 0;
  std::string device;
  uint32_t time = 0;
  int ext_type = 0;
  Value ext;  // The decoded JSON.
};
// Nothing for a token that does not follow the layout.
std::optional<UltoToken> decode_ulto(std::string_view text);

class CloudService final : public BackendService {
 public:
  static constexpr std::string_view kConfig = "/cloud.config.check";
  static constexpr std::string_view kLock = "/cloud.resource.lock";
  static constexpr std::string_view kKesLock = "/cloud.kescloud.resource.lock";

  using BackendService::BackendService;
  void install() override;

  Value config_reply =
      map({{"openId", "open-1"},
           {"resourceDownloadUrl", "https://res.cloud.example.com/game/"},
           {"resourceSizeBytes", "1048576"},
           {"resourceMark", 0},
           {"packageRecordId", "0"},
           {"msgToken", "msg-token-1"},
           {"playTimeInfo", map({{"timeCtl", map({{"playTimeSec", 0}})}, {"nextInterval", 120}})}});
  Value kes_lock_reply = map({{"token", "lock-token-1"},
                              {"gameSession", "session-1"},
                              {"scheduleId", "schedule-1"},
                              {"resInfo", map({{"zone", "z1"}})},
                              {"cloudGameId", 1}});
  Value lock_reply =
      map({{"token", "lock-token-2"},
           {"scheduleId", "schedule-2"},
           {"ex", map({{"play_config", map({{"fps", 60}})},
                       {"sdk_config",
                        map({{"restrict_rules", list()}, {"skip_time_before_restrict_check_sec", 30}})}})}});
  // The token of the last request of each route.
  Value last_ulto = map();
  // A kept lock of the public cloud asks for the business params that the streaming SDK gave.
  bool needs_biz_params = true;

 private:
  Response answer(std::string_view path, const Value& data, const Value& reply);
};

}  // namespace vuvodez::sandbox
