// `cloud_biz_connect_statemachine`, CloudConnBiz: the business layer over the stream's connection. Once per
// process it fetches the cloud server configuration, reads the play-time limits and decides whether cloud
// play may still connect; it then decides whether to connect at once and under which download strategy,
// with a splash first where the strategy waits for the player's word. It carries the game's connect, stop,
// close and availability requests to the connection, turns the end of play time into its own end state, and
// reports (connect record, its own record, play-time record in minutes) to its listeners.
#pragma once

#include <string_view>

#include "vuvodez/cloud_game/cloud_biz_base.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_time_limit_checker.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

class CloudConnBiz final : public Module {
 public:
  struct STATES {
    static constexpr std::string_view IDLE = "idle";
    static constexpr std::string_view INITTING = "initting";
    static constexpr std::string_view HAS_TIME = "has_time";
    static constexpr std::string_view TIME_END = "time_end";
  };

  explicit CloudConnBiz(Sdk& sdk);

  // Does nothing once an initialisation has succeeded; otherwise builds a new machine and starts over.
  // callback(true) or callback(false, code, message); both may be absent.
  void init(const Value& params = {}, Callback callback = {});
  void connect_remote(const Value& params, Callback callback);
  // callback(true, available) or callback(false, code, message).
  void check_cloud_available(Callback callback);
  void stop_connect_remote(const Value& params, Callback callback);
  void close_cloud_game_view(const Value& params, Callback callback);
  void on_connect_error(const Value& err_type, const Value& err_code, const Value& err_msg = {});
  void notify_total_time_end(const Value& time_limit);
  // Takes the time-limit checker's record, in minutes, and tells the listeners.
  void update_time_limit_state_info(const Value& checker_record);
  // The connection's live record.
  const Value& current_connect_state_info() { return connect_machine_.in(sdk()).current_state_info(); }
  // The checker's record in seconds, one record refilled in place, so that a read allocates nothing once the
  // record has its fields; and only when the checker's record or this one has changed since the last fill,
  // which would otherwise write what is there.
  const Value& current_time_limit_state_info() {
    const Value& checker_record = checker_.in(sdk()).current_state_info();
    if (seconds_from_.unchanged(checker_record) && seconds_left_.unchanged(seconds_record_))
      return seconds_record_;
    return refill_time_limit_state_info(checker_record);
  }
  Value current_connect_state();
  std::string current_state() const { return machine_.current(); }
  void register_conn_biz_state_change_listener(Callback listener) { machine_.listeners().add(listener); }
  void unregister_conn_biz_state_change_listener(Callback listener) { machine_.listeners().remove(listener); }
  void check_data_type_change();
  void user_confirmed_download_state(bool is_force_download, bool is_confirmed);

  // The record of the checker in the given unit: minutes (60) or seconds (1).
  static Value parse_time_limit_state_info(const Value& checker_record, double seconds_per_unit);
  static void fill_time_limit_state_info(const Value& record, const Value& checker_record,
                                         double seconds_per_unit);
  static void describe_tables(Exports& exports);
  void describe(Exports& exports) override;

 private:
  void build_machine();
  StateMachine::Outcome on_init(Args args);
  StateMachine::Outcome on_connect_remote(Args args);
  StateMachine::Outcome on_check_cloud_available(Args args);
  void enter_idle(Args args);
  void enter_has_time();
  void enter_time_end();
  void splash_decision(bool connect_now);
  void show_splash_ui();
  void connect();
  void notify();
  const Value& refill_time_limit_state_info(const Value& checker_record);

  BizMachine machine_;
  bool is_inited_ = false;
  Value connect_record_;
  Value time_limit_record_;
  Value seconds_record_ = map();
  // The checker's record that the seconds were last filled from, and the seconds record as that left it.
  TableStamp seconds_from_;
  TableStamp seconds_left_;
  UsedModule<CloudConnectStateMachine> connect_machine_;
  UsedModule<CloudTimeLimitChecker> checker_;
  Callback pay_type_callback_;
  Callback on_data_pay_type_change_;
};

}  // namespace vuvodez
