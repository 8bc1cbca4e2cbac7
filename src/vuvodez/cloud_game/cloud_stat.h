// `cloud_stat`: the statistics front of cloud play.
//
// Every statistic sent here goes out with high priority and carries cloud play's A/B flag. It also keeps the
// run mode of the process (persisted across processes), measures the start-up and connection times, and on
// Windows writes the message channel's errors and events to hourly local log files.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace MOBILE_RUN_MODE {
inline constexpr std::string_view MODE_RUN_CONNECT_REMOTE = "run_connect_remote";
inline constexpr std::string_view MODE_RUN_WITH_LOCAL_RES = "run_with_local_resource";
inline constexpr std::string_view MODE_RUN_IN_CLOUD_SIDE = "run_in_cloud_side";
inline constexpr std::string_view MODE_NORMAL_GAME = "run_in_normal_mode";
}  // namespace MOBILE_RUN_MODE

namespace STAT_TYPE {
inline constexpr std::string_view TYPE_ERROR = "error";
inline constexpr std::string_view TYPE_INFO = "info";
}  // namespace STAT_TYPE

class CloudStat final : public Module {
 public:
  // About as many fields as a statistic ends with, once the statistics front and the analytics adapter have
  // added theirs: a new record gets room for them, so that it does not grow field by field.
  static constexpr size_t kRecordRoom = 24;

  using Module::Module;

  // --- Generic: params is changed in place (a new map when nil) ---

  void stat_action(const Value& action, const Value& action_type = {}, const Value& result = {},
                   const Value& params = {});
  // (action, type, params map) or (action, type, code, msg).
  void stat_action_fail(const Value& action, const Value& action_type = {}, const Value& code_or_params = {},
                        const Value& msg = {});
  // Sends only when more than `interval` seconds passed since this action's last send.
  void stat_action_interval(const Value& action, const Value& action_type, const Value& result,
                            const Value& params, const Value& interval);
  void commit_event(std::string_view event_name, const Value& params = {});
  // params (a new map when nil) with "game_session" and "trace_id".
  Value get_cloud_stat_info(const Value& params = {});
  // `event` is a text.
  void stat_event(const Value& event, const Value& params = {});
  // `stat_event` with params made of `fields`, which no caller sees: they are made only for those who read
  // them.
  void stat_event_with(const Value& event, std::span<const Field> fields);
  void stat_err_msg(const Value& err_msg);

  // --- Run mode ---

  void set_mobile_run_mode(const Value& mode);
  Value get_mobile_run_mode();

  // --- Timings ---

  void init_begin();
  void stat_splash_show();
  void stat_connect_begin();
  void stat_connect_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_init_start_local_game();

  // --- By run mode; nothing outside the two modes of cloud play ---

  void mini_start_begin();
  void cloudgame_init_begin();
  void cloudgame_init_end(bool succ, const Value& first_detail = {});
  void vendor_login_begin(const Value& vendor_name);
  // (true, outsource) or (false, code, msg).
  void vendor_login_end(bool succ, const Value& outsource_or_code = {}, const Value& msg = {});
  // (true, params) or (false, code, msg).
  void vendor_acquire_end(bool succ, const Value& params_or_code = {}, const Value& msg = {});
  void vendor_register_end();
  void pay_begin();
  void create_order_finish();
  void pay_end(const Value& result, const Value& params = {});

  // Why the player left cloud play.
  void stat_cloud_exit(std::string_view from);

  void describe(Exports& exports) override;

 private:
  // The action of the current run mode: the first for streaming, the second for local play.
  std::optional<std::string_view> by_mode(std::string_view remote, std::string_view local);
  void add_common(const Value& params);
  Value game_session();
  void write_local_log(std::string_view kind, std::string_view message);
  int64_t now_seconds() const;

  // The keys that every statistic gets, made once, so that a statistic adds no copies of them.
  struct Keys {
    Value is_priority_high = "is_priority_high";
    Value is_ab_on = "is_ab_on";
    Value game_session = "game_session";
    Value trace_id = "trace_id";
    Value empty = "";
  };

  const Keys keys_{};
  static constexpr std::string_view kLastRunModeKey = "CLOUD_LAST_RUN_MODE";
  LazyKeyStore last_run_mode_{sdk(), std::string(kLastRunModeKey), {.auto_save = false, .permanent = false}};
  Value run_mode_ = std::string(MOBILE_RUN_MODE::MODE_NORMAL_GAME);
  bool run_mode_read_ = false;
  int64_t init_start_ = 0;
  int64_t connect_start_ = 0;
  std::map<std::string, int64_t, std::less<>> last_sends_;
};

}  // namespace vuvodez
