// `vuvodez_push_event`: the names in the game's table of push handlers, and the native events that call them.
// Every handler takes (title, content, ext).
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class Exports;

namespace push_event {

inline constexpr std::string_view ON_SERVER_NOTIFICATION = "on_server_notification";
inline constexpr std::string_view ON_SERVER_NOTIFICATION_OPEN = "on_server_notification_open";
inline constexpr std::string_view ON_SERVER_NOTIFICATION_IN_APP = "on_server_notification_in_app";
inline constexpr std::string_view ON_LOCAL_NOTIFICATION = "on_local_notification";
inline constexpr std::string_view ON_LOCAL_NOTIFICATION_OPEN = "on_local_notification_open";
inline constexpr std::string_view ON_LOCAL_NOTIFICATION_IN_APP = "on_local_notification_in_app";
inline constexpr std::string_view ON_SERVER_MESSAGE = "on_server_message";

// The handler name for a native event about a local notification, or about a server's; nothing for any other.
std::optional<std::string_view> local_handler_for(std::string_view event);
std::optional<std::string_view> server_handler_for(std::string_view event);

// Calls the handler, if the table has it, with the notification {title, content, ext}.
void call_handler(Sdk& sdk, const Value& handlers, std::string_view name, const Value& notification);
// An opened notification also reaches the game on the road of deep links.
void publish_opened(Sdk& sdk, const Value& notification);

void describe(Sdk& sdk, Exports& exports);

}  // namespace push_event

inline constexpr std::string_view kPushFrontTag = "push#vuvodez_push";

}  // namespace vuvodez
