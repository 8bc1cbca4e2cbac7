// The names of the topics that components share. The arguments of each are told where it is published.
#pragma once

#include <string_view>

namespace vuvodez {

class Exports;

namespace topic {

namespace quarvel {
inline constexpr std::string_view INITSTART = "quarvel_initstart";
inline constexpr std::string_view INITED = "quarvel_inited";
inline constexpr std::string_view ACQUIRE = "acquire";
inline constexpr std::string_view USER_INFO_CHANGED = "qv_user_info_changed";
inline constexpr std::string_view ACQUIRE_FAILED = "acquire_failed";
inline constexpr std::string_view AUTH_SUCC = "auth_succ";
inline constexpr std::string_view LOGIN_INVOKE = "login_invoke";
inline constexpr std::string_view LOGIN = "login";
inline constexpr std::string_view LOGIN_FAILED = "login_failed";
inline constexpr std::string_view SCAN_LOGIN = "scan_login";
inline constexpr std::string_view SCAN_QUERY_FINISH = "qrcode_scan_query_finish";
inline constexpr std::string_view PAY_INVOKE = "pay_invoke";
inline constexpr std::string_view PAY = "pay_success";
inline constexpr std::string_view PAY_FAILED = "pay_failed";
inline constexpr std::string_view SET_PLAYER_INFO = "set_player_info";
inline constexpr std::string_view SET_PLAYER_INFO_WITH_TYPE = "set_player_info_with_type";
inline constexpr std::string_view PLAYER_ONLINE = "player_online";
inline constexpr std::string_view PLAYER_OFFLINE = "player_offline";
inline constexpr std::string_view LOGOUT = "logout";
inline constexpr std::string_view EXIT = "exit";
inline constexpr std::string_view GLOBAL_CDN_CONFIG_SUCC = "global_cdn_config_succ";
inline constexpr std::string_view VENDOR_LOGIN_BEGIN = "vuvodez_vendor_login_begin";
inline constexpr std::string_view VENDOR_LOGIN_END = "vuvodez_vendor_login_end";
inline constexpr std::string_view USER_INFO_UPDATE = "user_info_update";
inline constexpr std::string_view NETWORK_STATE_CHANGE = "network_state_change";
}  // namespace quarvel

namespace tesh {
inline constexpr std::string_view INITED = "tesh_inited";
inline constexpr std::string_view GET_PLAYER_TOKEN = "get_player_token";
inline constexpr std::string_view GET_PLAYER_TOKEN_FAIL = "get_player_token_fail";
inline constexpr std::string_view CLEAR_PLAYER_TOKEN = "tesh_clear_player_token";
}  // namespace tesh

namespace analytics {
inline constexpr std::string_view REGISTER = "analytics_register";
inline constexpr std::string_view LOGIN = "analytics_login";
inline constexpr std::string_view CREATE_ORDER = "analytics_create_order";
inline constexpr std::string_view PURCHASE_SUCC = "analytics_purchase_succ";
inline constexpr std::string_view EXIT = "analytics_exit";
}  // namespace analytics

namespace download {
inline constexpr std::string_view DOWNLOAD_STATE_CHANGED = "mivo_download_state_changed";
inline constexpr std::string_view DOWNLOAD_PROGRESS_CHANGED = "mivo_download_progress_changed";
inline constexpr std::string_view DOWNLOAD_MULTI_TASK_STATE_CHANGED = "mivo_dl_multi_task_state_changed";
inline constexpr std::string_view DOWNLOAD_MULTI_TASK_DOWNLOAD_SPEED_CHANGED =
    "mivo_dl_multi_task_speed_changed";
inline constexpr std::string_view DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED =
    "mivo_dl_multi_task_progress_changed";
inline constexpr std::string_view DOWNLOAD_EVENT_SUBMIT = "download_event_submit";
}  // namespace download

namespace launcher {
inline constexpr std::string_view INITED = "launcher_inited";
}  // namespace launcher

namespace friends {
inline constexpr std::string_view INITED = "friend_inited";
}  // namespace friends

namespace favor {
inline constexpr std::string_view INITED = "favor_inited";
}  // namespace favor

namespace chat {
inline constexpr std::string_view INITED = "chat_inited";
inline constexpr std::string_view UPDATE_STATE = "chat_update_state";
}  // namespace chat

namespace account_chat {
inline constexpr std::string_view OPEN = "account_chat_open";
}  // namespace account_chat

namespace push {
inline constexpr std::string_view INITED = "push_inited";
}  // namespace push

namespace player {
inline constexpr std::string_view INITED = "player_inited";
}  // namespace player

namespace block {
inline constexpr std::string_view INITED = "block_inited";
}  // namespace block

namespace age {
inline constexpr std::string_view INITED = "age_inited";
}  // namespace age

namespace config {
inline constexpr std::string_view CONFIG_CHANGED = "vuvodez_config_changed";
}  // namespace config

namespace user_center {
inline constexpr std::string_view USER_CENTER_INIT_SUCCESS = "user_center_init_success";
}  // namespace user_center

namespace kesgames {
inline constexpr std::string_view SYSTEM_DEVICE_INIT = "kesgames_system_device_init";
}  // namespace kesgames

namespace config_center {
inline constexpr std::string_view DATA_INITED = "config_center_data_init";
}  // namespace config_center

namespace live_floater {
inline constexpr std::string_view ON_CHANGED = "live_floater_on_changed";
}  // namespace live_floater

namespace bz_startup_update {
inline constexpr std::string_view BZ_STARTUP_UPDATE_STATE_CHANGED = "bz_startup_update_state_changed";
}  // namespace bz_startup_update

namespace brisla {
inline constexpr std::string_view INITED = "brisla_inited";
}  // namespace brisla

// The app is being sent to the background.
inline constexpr std::string_view APP_ON_STOP = "app_on_stop";

void describe(Exports& exports);

}  // namespace topic
}  // namespace vuvodez
