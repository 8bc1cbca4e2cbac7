// `cloud_connect_statemachine`: the one streaming connection of cloud play on the player's device.
//
// It runs the SDK's initialisation for cloud play, starts the stream, follows the connected, paused,
// disconnected and play-time-ended conditions, reconnects after a failure by itself or from an error dialog,
// switches the local download's speed limit on while a stream is set up or runs, and reports every change of
// its live state record to one listener.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

namespace CONNECT_STATES {
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view INITTING = "initting";
inline constexpr std::string_view INITTED = "init_succ";
inline constexpr std::string_view INIT_FAILED = "init_failed";
inline constexpr std::string_view CONNECTING = "connecting";
inline constexpr std::string_view CONNECTED = "connected";
inline constexpr std::string_view DIS_CONNECT = "dis_connect";
inline constexpr std::string_view CONNECT_TIME_END = "connect_time_end";
inline constexpr std::string_view CONNECT_PAUSE = "connect_pause";
}  // namespace CONNECT_STATES

namespace ErrorType {
inline constexpr int CloudStartError = 1;
inline constexpr int CloudCGError = 2;
inline constexpr int NetworkError = 3;
inline constexpr int InitSdkError = 4;
}  // namespace ErrorType

namespace CONNECT_STATE_INFO_KEY {
inline constexpr std::string_view KEY_STATE = "state";
inline constexpr std::string_view KEY_FAIL_TYPE = "err_type";
inline constexpr std::string_view KEY_FAIL_CODE = "err_code";
inline constexpr std::string_view KEY_FAIL_MSG = "err_msg";
}  // namespace CONNECT_STATE_INFO_KEY

namespace CONNECT_PARAMS {
inline constexpr std::string_view SHOW_RATIONALE = "show_rationale";
inline constexpr std::string_view IS_MANUAL_CONNECT = "is_manual_connect";
inline constexpr std::string_view FROM = "from";
}  // namespace CONNECT_PARAMS

class CloudConnectStateMachine final : public Module {
 public:
  using Module::Module;
  ~CloudConnectStateMachine() override;

  // Builds a new machine in "idle" and starts its initialisation. cb(succ, code, msg).
  void init(const Value& params, Callback cb);
  // Before a successful initialisation the request waits (a later one replaces it) and a machine is built.
  void connect_remote(const Value& params, Callback cb);
  void stop_connect_remote(const Value& params, Callback cb);
  void close_cloud_game_view(const Value& params, Callback cb);
  // Ignored while a reconnect cycle runs.
  void on_connect_error(const Value& err_type, const Value& err_code);
  void on_connect_time_end();
  void on_pause_game();
  void on_resume_game();

  void register_connect_state_changed(Callback listener) { listener_ = std::move(listener); }
  Value current_connect_state() const { return record_["state"]; }
  // The live record {state, err_type, err_code, err_msg}.
  const Value& current_state_info() const { return record_; }
  bool is_connect_pause() const { return record_["state"] == CONNECT_STATES::CONNECT_PAUSE; }
  // Whether this machine handles the error itself rather than passing it to the caller.
  static bool need_intercept_error(const Value& code);
  // The reconnect cycle: attempts at 0, 4, 8, 12 and 16 s within 20 s. cb(true, ...) or cb(false, code).
  void _retry_connect_cloud(Callback cb, const Value& last_err_code);

  void describe(Exports& exports) override;

 private:
  struct Machine;
  struct Cycle;

  void build_machine();
  void submit(std::string_view event, bool at_head, Values args);
  void notify();
  void set_state(std::string_view state, bool clear_errors);
  void clear_errors();
  // The parameter table, with `is_manual_connect` false unless it is set.
  Value set_manual_flag(const Value& params);
  void enable_download_speed_limit();
  void open_full_download();
  StateMachine::Outcome handle_init(const std::string& from, Values args);
  StateMachine::Outcome handle_connect(const std::string& from, const Value& params, Callback cb);
  StateMachine::Outcome handle_retry(const std::string& from, Values args);
  void enter_dis_connect(const std::string& from, Values args);
  bool auto_retry(const Value& code);
  void run_held_dialog_actions();
  void on_native_activity_state_changed(const Value& payload);
  void attempt(const std::shared_ptr<Cycle>& cycle);
  void countdown_tick(const std::shared_ptr<Cycle>& cycle);

  std::shared_ptr<Machine> machine_;
  Callback listener_;
  Value record_ = map({{"state", CONNECT_STATES::IDLE}, {"err_code", 0}});
  bool is_inited_ = false;
  std::optional<std::pair<Value, Callback>> pending_connect_;
  bool is_retry_connecting_ = false;
  Value auto_retry_connect_error_code_;
  bool has_sync_local_device_info_ = false;
  std::optional<int64_t> splash_start_;
  bool splash_recorded_ = false;
  Value current_activity_state_;
  Callback held_kicked_out_retry_;
  std::vector<Callback> held_dialog_actions_;
  Generation cycles_;
  Callback activity_handler_;
};

}  // namespace vuvodez
