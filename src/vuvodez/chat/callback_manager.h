// `vuvodez_chat_callback_manager`: the one road by which chat results and pushes reach the game. One table of
// the game's handlers per destination; every event is published as a topic before the handler is called.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace HANDLER_NAME {
inline constexpr std::string_view ON_CONNECTED = "on_connected";
inline constexpr std::string_view ON_DISCONNECT = "on_disconnect";
inline constexpr std::string_view ON_CONNECTING = "on_connecting";
inline constexpr std::string_view ON_ERROR = "on_error";
inline constexpr std::string_view ON_CONNECT_LOST = "on_connect_lost";
inline constexpr std::string_view ON_HANDLERS_ERROR = "on_handlers_error";
inline constexpr std::string_view ON_LOGIN = "on_login";
inline constexpr std::string_view ON_LOGOUT = "on_logout";
inline constexpr std::string_view INFO_CHAT_MSG = "info_chat_msg";
inline constexpr std::string_view INFO_PERSONAL_MSG = "info_personal_msg";
inline constexpr std::string_view INFO_SYSTEM_MSG = "info_system_msg";
inline constexpr std::string_view INFO_QUARVEL_MSG = "info_quarvel_msg";
inline constexpr std::string_view INFO_GROUP_MSG = "info_group_msg";
inline constexpr std::string_view INFO_SYSTEM_CHAT = "info_system_chat";
inline constexpr std::string_view INFO_GROUP_INVITED = "info_group_invited";
inline constexpr std::string_view INFO_FRIEND_ADD = "info_friend_add";
inline constexpr std::string_view INFO_FRIEND_DEL = "info_friend_del";
inline constexpr std::string_view INFO_FRIEND_APPLY = "info_friend_apply";
inline constexpr std::string_view INFO_FRIEND_APPLY_REFUSE = "info_friend_apply_refuse";
inline constexpr std::string_view INFO_FRIEND_APPLY_DELETE = "info_friend_apply_delete";
inline constexpr std::string_view INFO_FRIEND_INFO_CHANGE = "info_friend_info_change";
inline constexpr std::string_view INFO_CHAT_GAME = "info_chat_game";
inline constexpr std::string_view INFO_OFFLINE = "info_offline";
inline constexpr std::string_view INFO_CREATE_GROUP = "info_create_group";
inline constexpr std::string_view INFO_UPDATE_GROUP = "info_update_group";
inline constexpr std::string_view INFO_VOICE_CHANNEL_USER_CHANGE = "info_voice_channel_user_change";
inline constexpr std::string_view INFO_ADD_INVITED_MEMBER = "info_add_invited_member";
inline constexpr std::string_view INFO_ADD_GROUP_MEMBER = "info_add_group_member";
inline constexpr std::string_view INFO_DELETE_GROUP = "info_delete_group";
inline constexpr std::string_view INFO_REMOVE_GROUP_MEMBER = "info_remove_group_member";
inline constexpr std::string_view INFO_DELETE_VOICE_GROUP = "info_delete_voice_group";
inline constexpr std::string_view INFO_CREATE_VOICE_GROUP = "info_create_voice_group";
inline constexpr std::string_view INFO_FAVOR_CHANGE = "info_favor_change";
inline constexpr std::string_view INFO_UPDATE_SESSION = "info_update_session";
inline constexpr std::string_view INFO_FB_FRIEND_ADD = "info_fb_friend_add";
inline constexpr std::string_view INFO_FB_FRIEND_DEL = "info_fb_friend_del";
inline constexpr std::string_view INFO_FB_FRIEND_INFO_CHANGE = "info_fb_friend_info_change";
inline constexpr std::string_view INFO_FOLLOW_ADD = "info_follow_add";
inline constexpr std::string_view INFO_FOLLOW_BE_ADD = "info_follow_be_add";
inline constexpr std::string_view INFO_FOLLOW_DEL = "info_follow_del";
inline constexpr std::string_view INFO_FOLLOW_BE_DEL = "info_follow_be_del";
inline constexpr std::string_view INFO_FOLLOW_INFO_CHANGE = "info_follow_info_change";
inline constexpr std::string_view CHANNEL_FRIEND_ADD = "friend_add";
inline constexpr std::string_view CHANNEL_FRIEND_DEL = "friend_del";
inline constexpr std::string_view CHANNEL_FRIEND_INFO_CHANGE = "friend_info_change";
inline constexpr std::string_view INFO_MAIL_UPDATE_PUSH = "info_mail_update_push";
}  // namespace HANDLER_NAME

class ChatCallbackManager final : public Module {
 public:
  using Module::Module;

  // The game's handler table (a map of callbacks) of the destination, replacing an earlier one.
  void register_callback(std::string_view destination, const Value& handlers);
  void unregister_callback(std::string_view destination);
  // Removes the destination's table only while it is that one.
  void unregister_callback(std::string_view destination, const Value& handlers);

  // Publishes destination + "_" + name, then calls the table's handler of that name, unprotected.
  void callback(std::string_view destination, std::string_view name, Args args = {});
  // Every registered destination's handler, then the topic "chat_" + name once.
  void global_callback(std::string_view name, Args args = {});
  // Tells role chat's game handler `on_handlers_error`("", text) that one of its handlers failed; a failure
  // of that report is logged under the caller's tag.
  void notify_handlers_error(std::string_view tag, std::string_view text);
  // "info_" + the channel in lower case + "_" + the short name; nil when either is missing.
  Value get_channel_handler_name(const Value& channel, const Value& short_name);

  void describe(Exports& exports) override;

 private:
  void call_handler(std::string_view destination, std::string_view name, Args args);

  std::map<std::string, Value, std::less<>> tables_;
};

}  // namespace vuvodez
