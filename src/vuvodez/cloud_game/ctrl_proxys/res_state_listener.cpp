#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

void ResStateListener::describe(Exports& exports) {
  exports.constant("CONTROLLER_PARAMS", map({{"MODEL_TYPE", CONTROLLER_PARAMS::MODEL_TYPE},
                                             {"MODEL_NAME", CONTROLLER_PARAMS::MODEL_NAME},
                                             {"TASK_TAG_NAME", CONTROLLER_PARAMS::TASK_TAG_NAME}}));
  exports.constant(
      "CONTROLLER_LISTENER_NAMES",
      map({{"LISTENER_SET_DOWNLOAD_SPEED", CONTROLLER_LISTENER_NAMES::LISTENER_SET_DOWNLOAD_SPEED},
           {"LISTENER_GET_CUR_DOWNLOAD_SPEED", CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_SPEED},
           {"LISTENER_GET_CUR_DOWNLOAD_PROGRESS",
            CONTROLLER_LISTENER_NAMES::LISTENER_GET_CUR_DOWNLOAD_PROGRESS}}));
  exports.constant("PROGRESS_INFO_KEY", map({{"PERCENT", PROGRESS_INFO_KEY::PERCENT},
                                             {"RECV_BYTES", PROGRESS_INFO_KEY::RECV_BYTES},
                                             {"TOTAL_BYTES", PROGRESS_INFO_KEY::TOTAL_BYTES},
                                             {"DOWNLOAD_STATE", PROGRESS_INFO_KEY::DOWNLOAD_STATE},
                                             {"SPEED", PROGRESS_INFO_KEY::SPEED}}));
  exports.function("set_download_speed_limit", [this](Value speed) { set_download_speed_limit(speed); });
  exports.function("get_current_download_speed", [this](Callback cb) { get_current_download_speed(cb); });
  exports.function("get_current_download_progress",
                   [this](Callback cb) { get_current_download_progress(cb); });
  exports.function("get_current_download_state", [this](Callback cb) { get_current_download_state(cb); });
  exports.function("set_impl", [this](Value type, Value data) { set_impl(type, data); });
  exports.function("get_ctrl_type", [this] { return get_ctrl_type(); });
  exports.function("close", [this] { close(); });
  if (has_state_listener()) {
    exports.function("set_download_state_listener",
                     [this](Callback listener) { set_download_state_listener(listener); });
  }
}

// TODO(cloud_game): the two controllers; until they stand nothing is passed on and no answer comes.
void GameListenersDownloadCtrl::set_download_speed_limit(const Value& speed) {}
void GameListenersDownloadCtrl::get_current_download_speed(Callback cb) {}
void GameListenersDownloadCtrl::get_current_download_progress(Callback cb) {}
void GameListenersDownloadCtrl::set_impl(const Value& type, const Value& data) {}
void GameListenersDownloadCtrl::close() {}

void CloudResModelDownloadCtrl::set_download_speed_limit(const Value& speed) {}
void CloudResModelDownloadCtrl::get_current_download_speed(Callback cb) {}
void CloudResModelDownloadCtrl::get_current_download_progress(Callback cb) {}
void CloudResModelDownloadCtrl::get_current_download_state(Callback cb) {}
void CloudResModelDownloadCtrl::set_impl(const Value& type, const Value& data) {}
void CloudResModelDownloadCtrl::close() {}

}  // namespace vuvodez
