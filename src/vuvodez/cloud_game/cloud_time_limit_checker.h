// `cloud_time_limit_checker`: how long the player has streamed, against the experience time and the total
// play time that the cloud service sets. While connected it polls "cloud.msg.check"; the stage it derives
// only moves forward, and each move is reported to the listeners with the live record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace TIME_LIMIT_STAGE {
inline constexpr std::string_view UNKNOWN = "unkonwn";
inline constexpr std::string_view IN_EXPERIENCE_TIME = "in_experience_time";
inline constexpr std::string_view EXPERIENCE_TIME_END = "experience_time_end";
inline constexpr std::string_view PLAY_TOTAL_TIME_COMING = "play_total_time_coming";
inline constexpr std::string_view PLAY_TOTAL_TIME_COMING_2 = "play_total_time_coming_2";
inline constexpr std::string_view PLAY_TOTAL_TIME_END = "play_total_time_end";
}  // namespace TIME_LIMIT_STAGE

// The stages as the checker offers them, {UNKNOWN = "unkonwn", ...}; the modules that offer them again use
// it.
Value time_limit_stages_table();

namespace POLL_MSG_ID {
inline constexpr std::string_view MSG_TIPS_2 = "901000";
inline constexpr std::string_view MSG_TIPS = "901001";
inline constexpr std::string_view MSG_H5 = "901002";
inline constexpr std::string_view MSG_FORBID_EXPERIENCE_TIME_END = "901003";
inline constexpr std::string_view MSG_FORBID_TOTAL_TIME_END = "901004";
}  // namespace POLL_MSG_ID

namespace TIME_STATE_INFO_KEY {
inline constexpr std::string_view KEY_STAGE = "stage";
inline constexpr std::string_view KEY_PLAY_TIME_SEC = "play_time_sec";
inline constexpr std::string_view KEY_EXPERIENCE_TIME_LIMIT_SEC = "experience_time_limit_sec";
inline constexpr std::string_view KEY_TOTAL_TIME_LIMIT_SEC = "total_time_limit_sec";
inline constexpr std::string_view KEY_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC =
    "download_complete_experience_limit_sec";
inline constexpr std::string_view KEY_REFRESH_TIME_STAMP = "refresh_time_stamp";
inline constexpr std::string_view KEY_NEXT_INTERVAL = "next_interval";
}  // namespace TIME_STATE_INFO_KEY

class CloudTimeLimitChecker final : public Module {
 public:
  using Module::Module;

  void init();
  // Starts the poll chain unless one runs.
  void start_poll_time();
  // The chain ends at its next step; a reply in flight is dropped.
  void stop_poll_time();
  // One poll outside the chain. cb(succ, ...).
  void request_time_config(Callback cb);
  // Applies the first play-time state of the cloud configuration reply.
  void on_change_from_cloud_config();
  void register_time_limit_state_changed(Callback listener);
  // The live record.
  const Value& current_state_info() const { return record_; }

  void describe(Exports& exports) override;

 private:
  enum class Scene { kNormal, kKick };

  void step(Value token);
  // A reply dropped after a stop ends the chain only when the chain made the request.
  void poll(const Value& token, Callback cb, bool in_chain);
  void apply(const Value& time_ctl, const Value& interval, const Value& msg);
  void double_check(const Value& time_ctl);
  void advance(std::string_view stage);

  double play_seconds_ = -1;
  bool polling_ = false;
  bool chain_running_ = false;
  Scene scene_ = Scene::kNormal;
  double poll_interval_ = 120;
  Value record_ = map({{"stage", TIME_LIMIT_STAGE::UNKNOWN}});
  std::vector<Callback> listeners_;
};

}  // namespace vuvodez
