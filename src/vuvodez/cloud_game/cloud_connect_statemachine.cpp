#include "vuvodez/cloud_game/cloud_connect_statemachine.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/state_machine.h"

namespace vuvodez {

struct CloudConnectStateMachine::Machine {};

CloudConnectStateMachine::~CloudConnectStateMachine() = default;

// TODO(cloud_game): the connect state machine; until it stands nothing initialises or connects.
void CloudConnectStateMachine::init(const Value& params, Callback cb) { cb(false, -1, "not built"); }
void CloudConnectStateMachine::connect_remote(const Value& params, Callback cb) {
  cb(false, -1, "not built");
}
void CloudConnectStateMachine::stop_connect_remote(const Value& params, Callback cb) {}
void CloudConnectStateMachine::close_cloud_game_view(const Value& params, Callback cb) {}
void CloudConnectStateMachine::on_connect_error(const Value& err_type, const Value& err_code) {}
void CloudConnectStateMachine::on_connect_time_end() {}
void CloudConnectStateMachine::on_pause_game() {}
void CloudConnectStateMachine::on_resume_game() {}
bool CloudConnectStateMachine::need_intercept_error(const Value& code) { return true; }
void CloudConnectStateMachine::_retry_connect_cloud(Callback cb, const Value& last_err_code) {
  cb(false, last_err_code);
}

void CloudConnectStateMachine::describe(Exports& exports) {
  exports.constant("STATES", map({{"IDLE", CONNECT_STATES::IDLE},
                                  {"INITTING", CONNECT_STATES::INITTING},
                                  {"INITTED", CONNECT_STATES::INITTED},
                                  {"INIT_FAILED", CONNECT_STATES::INIT_FAILED},
                                  {"CONNECTING", CONNECT_STATES::CONNECTING},
                                  {"CONNECTED", CONNECT_STATES::CONNECTED},
                                  {"DIS_CONNECT", CONNECT_STATES::DIS_CONNECT},
                                  {"CONNECT_TIME_END", CONNECT_STATES::CONNECT_TIME_END},
                                  {"CONNECT_PAUSE", CONNECT_STATES::CONNECT_PAUSE}}));
  exports.constant("ErrorType", map({{"CloudStartError", ErrorType::CloudStartError},
                                     {"CloudCGError", ErrorType::CloudCGError},
                                     {"NetworkError", ErrorType::NetworkError},
                                     {"InitSdkError", ErrorType::InitSdkError}}));
  exports.constant("STATE_INFO_KEY", map({{"KEY_STATE", CONNECT_STATE_INFO_KEY::KEY_STATE},
                                          {"KEY_FAIL_TYPE", CONNECT_STATE_INFO_KEY::KEY_FAIL_TYPE},
                                          {"KEY_FAIL_CODE", CONNECT_STATE_INFO_KEY::KEY_FAIL_CODE},
                                          {"KEY_FAIL_MSG", CONNECT_STATE_INFO_KEY::KEY_FAIL_MSG}}));
  exports.constant("PARAMS", map({{"SHOW_RATIONALE", CONNECT_PARAMS::SHOW_RATIONALE},
                                  {"IS_MANUAL_CONNECT", CONNECT_PARAMS::IS_MANUAL_CONNECT},
                                  {"FROM", CONNECT_PARAMS::FROM}}));
  exports.function("init", &CloudConnectStateMachine::init);
  exports.function("connect_remote", &CloudConnectStateMachine::connect_remote);
  exports.function("stop_connect_remote", &CloudConnectStateMachine::stop_connect_remote);
  exports.function("close_cloud_game_view", &CloudConnectStateMachine::close_cloud_game_view);
  exports.function("on_connect_error", &CloudConnectStateMachine::on_connect_error);
  exports.function("on_connect_time_end", &CloudConnectStateMachine::on_connect_time_end);
  exports.function("on_pause_game", &CloudConnectStateMachine::on_pause_game);
  exports.function("on_resume_game", &CloudConnectStateMachine::on_resume_game);
  exports.function("register_connect_state_changed",
                   &CloudConnectStateMachine::register_connect_state_changed);
  exports.function("current_connect_state", &CloudConnectStateMachine::current_connect_state);
  exports.function("current_state_info", &CloudConnectStateMachine::current_state_info);
  exports.function("is_connect_pause", &CloudConnectStateMachine::is_connect_pause);
  exports.function("need_intercept_error", &CloudConnectStateMachine::need_intercept_error);
  exports.function("_retry_connect_cloud", &CloudConnectStateMachine::_retry_connect_cloud);
}

}  // namespace vuvodez
