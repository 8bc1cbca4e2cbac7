// The vocabulary of the analytics SDK: its own events, and the options of any event.
#pragma once

#include <string_view>

namespace vuvodez {

namespace jf_event {
inline constexpr std::string_view SDK_START_UP = "sdk.startup";
inline constexpr std::string_view SDK_START_UP_LINK_LAUNCH = "sdk.startup.link_launch";
inline constexpr std::string_view SDK_START_UP_SUCCESS = "sdk.startup.success";
inline constexpr std::string_view SDK_START_UP_PRE_ORDER = "sdk.startup.pre_order";
inline constexpr std::string_view SDK_ROLE_ONLINE = "sdk.role.online";
inline constexpr std::string_view SDK_ROLE_CREATE = "sdk.role.create";
inline constexpr std::string_view SDK_ROLE_LEVEL_UP = "sdk.role.levelup";
inline constexpr std::string_view SDK_INSTALL = "sdk.install";
inline constexpr std::string_view SDK_HEARTBEAT = "sdk.heartbeat";
}  // namespace jf_event

namespace OPTION_KEY {
inline constexpr std::string_view IS_UPLOAD_NOW = "is_upload_now";        // At once.
inline constexpr std::string_view IS_PRIORITY_HIGH = "is_priority_high";  // Within some seconds.
}  // namespace OPTION_KEY

// The types that a game gives with its role record.
namespace EVENT_OCCASION {
inline constexpr std::string_view ENTERGAME = "enterGame";
inline constexpr std::string_view UPDATES = "updates";
inline constexpr std::string_view CREATEROLE = "createRole";
inline constexpr std::string_view EXITGAME = "exitGame";
}  // namespace EVENT_OCCASION

// The one understood type of a black list {type, data}: its data are event names.
inline constexpr std::string_view kBlackListOfNames = "event_arr";

}  // namespace vuvodez
