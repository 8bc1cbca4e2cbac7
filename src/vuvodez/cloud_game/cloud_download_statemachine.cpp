#include "vuvodez/cloud_game/cloud_download_statemachine.h"

#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

CloudDownloadStateMachine::~CloudDownloadStateMachine() = default;

// TODO(cloud_game): the download state machine; until it stands the local check never answers and nothing
// is fetched.
void CloudDownloadStateMachine::init() {}
void CloudDownloadStateMachine::init_game_res(const Value& params, Callback res_check_cb) {}
void CloudDownloadStateMachine::start_download() {}
void CloudDownloadStateMachine::pause_download() {}
void CloudDownloadStateMachine::resume_download() {}
void CloudDownloadStateMachine::prepare_game_res_config(Callback cb) {}
void CloudDownloadStateMachine::mark_download_finish() {}
void CloudDownloadStateMachine::set_download_limit(double speed) {}

void CloudDownloadStateMachine::prepare_game_res_quietly(Callback cb) {
  cb(false, -1, "the file list is not prepared");
}

void CloudDownloadStateMachine::update_download_strategy(const Value& strategy, bool user_confirmed) {
  use<CloudDownloadStrategy>().update_download_strategy(strategy, user_confirmed);
}

bool CloudDownloadStateMachine::is_user_confirmed_download_strategy() {
  return use<CloudDownloadStrategy>().is_user_confirmed_strategy();
}

std::string CloudDownloadStateMachine::get_current_download_strategy() {
  return use<CloudDownloadStrategy>().current_strategy();
}

Value CloudDownloadStateMachine::current_download_state_info() { return record_; }

Values CloudDownloadStateMachine::get_init_res_downloading_size() { return {0, 0}; }

bool CloudDownloadStateMachine::is_init_succ() const {
  const Value state = record_["state"];
  return state != DOWNLOAD_STATES::IDLE && state != DOWNLOAD_STATES::INITTING;
}

void CloudDownloadStateMachine::describe(Exports& exports) {
  exports.constant("STATES", map({{"IDLE", DOWNLOAD_STATES::IDLE},
                                  {"INITTING", DOWNLOAD_STATES::INITTING},
                                  {"WAITTING_DOWNLOAD", DOWNLOAD_STATES::WAITTING_DOWNLOAD},
                                  {"DOWNLOADING", DOWNLOAD_STATES::DOWNLOADING},
                                  {"DOWNLOAD_COMPLETE", DOWNLOAD_STATES::DOWNLOAD_COMPLETE},
                                  {"DOWNLOAD_PAUSED", DOWNLOAD_STATES::DOWNLOAD_PAUSED},
                                  {"DOWNLOAD_DISABLED", DOWNLOAD_STATES::DOWNLOAD_DISABLED}}));
  exports.constant("STARTUP_RES_STATE", map({{"FINISH", STARTUP_RES_STATE::FINISH},
                                             {"DOWNLOADING", STARTUP_RES_STATE::DOWNLOADING},
                                             {"UPDATING", STARTUP_RES_STATE::UPDATING},
                                             {"DISABLE", STARTUP_RES_STATE::DISABLE}}));
  exports.function("init", &CloudDownloadStateMachine::init);
  exports.function("init_game_res", &CloudDownloadStateMachine::init_game_res);
  exports.function("start_download", &CloudDownloadStateMachine::start_download);
  exports.function("pause_download", &CloudDownloadStateMachine::pause_download);
  exports.function("resume_download", &CloudDownloadStateMachine::resume_download);
  exports.function("update_download_strategy", &CloudDownloadStateMachine::update_download_strategy);
  exports.function("is_user_confirmed_download_strategy",
                   &CloudDownloadStateMachine::is_user_confirmed_download_strategy);
  exports.function("get_current_download_strategy",
                   &CloudDownloadStateMachine::get_current_download_strategy);
  exports.function("current_download_state", &CloudDownloadStateMachine::current_download_state);
  exports.function("current_download_state_info", &CloudDownloadStateMachine::current_download_state_info);
  exports.function("register_download_state_changed",
                   &CloudDownloadStateMachine::register_download_state_changed);
  exports.function("get_init_res_downloading_size",
                   &CloudDownloadStateMachine::get_init_res_downloading_size);
  exports.function("prepare_game_res_config", &CloudDownloadStateMachine::prepare_game_res_config);
  exports.function("prepare_game_res_quietly", &CloudDownloadStateMachine::prepare_game_res_quietly);
  exports.function("is_init_succ", &CloudDownloadStateMachine::is_init_succ);
  exports.function("mark_download_finish", &CloudDownloadStateMachine::mark_download_finish);
  exports.function("set_download_limit", &CloudDownloadStateMachine::set_download_limit);
}

}  // namespace vuvodez
