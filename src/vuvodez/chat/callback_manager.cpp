/*
 * Keeps one handler table per destination and delivers chat events to the game through it. An
 * event for one destination goes out as a topic first and then to that destination's handler,
 * while a global event goes to the handlers first and to its topic last. Both paths end in the
 * same lookup, which logs a missing table and passes over a missing handler in silence. Nothing
 * catches an exception from a handler except the report of handler failures, so callers must
 * expect the game's exceptions.
 */
#include "vuvodez/chat/callback_manager.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#cb_mgr";

}  // namespace

void ChatCallbackManager::register_callback(std::string_view destination, const Value& handlers) {
  if (handlers.is_nil()) return unregister_callback(destination);  // No table is no table, not an empty one.
  // The new table replaces the old one whole. Handlers that only the earlier table had are gone,
  // since nothing is merged.
  tables_[std::string(destination)] = handlers;
}

void ChatCallbackManager::unregister_callback(std::string_view destination) {
  if (const auto found = tables_.find(destination); found != tables_.end()) tables_.erase(found);
}

// The comparison lets an owner clean up late: if another table has taken the destination in the
// meantime, that one stays. An unknown destination is ignored.
void ChatCallbackManager::unregister_callback(std::string_view destination, const Value& handlers) {
  const auto found = tables_.find(destination);
  if (found != tables_.end() && found->second == handlers) tables_.erase(found);
}

// For "chat" and "on_error" the topic is "chat_on_error". It is published even when the
// destination has no table, and before a handler gets the chance to throw.
void ChatCallbackManager::callback(std::string_view destination, std::string_view name, Args args) {
  use<Topics>().publish_args(concat(destination, "_", name), args);
  call_handler(destination, name, args);
}

void ChatCallbackManager::global_callback(std::string_view name, Args args) {
  // The loop walks the copy, but call_handler looks each destination up in the live map. A table
  // removed by an earlier handler is therefore no longer called (the lookup logs a warning), a
  // replaced one is called in its new form, and a destination added meanwhile is not visited. A
  // handler that throws ends the loop, and the topic is then not published.
  const auto tables = tables_;  // A handler may register or unregister.
  for (const auto& [destination, table] : tables) call_handler(destination, name, args);
  use<Topics>().publish_args(concat("chat_", name), args);
}

void ChatCallbackManager::notify_handlers_error(std::string_view tag, std::string_view text) {
  try {
    callback("chat", HANDLER_NAME::ON_HANDLERS_ERROR, {"", text});
  } catch (const std::exception& error) {  // The game's own exceptions too.
    use<ApiLog>().warn(use<ChatLogUtil>().header(), tag, "chat_notify_cp_error",
                       map({{"notify_error", error.what()}}));
  }
}

// Only the channel is put in lower case; the short name is used as given. "FB" with "friend_add"
// gives "info_fb_friend_add", the value of INFO_FB_FRIEND_ADD.
Value ChatCallbackManager::get_channel_handler_name(const Value& channel, const Value& short_name) {
  if (!channel.has_text() || !short_name.has_text()) {
    use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "get_channel_handler_name_fail",
                       map({{"channel", channel}, {"handler_name", short_name}}));
    return {};
  }
  return concat("info_", to_lower(channel.text()), "_", short_name.text());
}

void ChatCallbackManager::call_handler(std::string_view destination, std::string_view name, Args args) {
  const auto found = tables_.find(destination);
  if (found == tables_.end()) {
    use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "get_game_handler_fail",
                       map({{"destination", destination}, {"handler_name", name}}));
    return;
  }
  // The handler is held in a local, so it may unregister or replace its own table while it runs:
  // nothing reads the map entry after the call begins.
  const Value handler = found->second[name];
  if (handler.is_callback()) handler.callback().apply(args);
}

void ChatCallbackManager::describe(Exports& exports) {
  // The lambdas pick an overload and take the names as owned strings. The form of
  // unregister_callback that compares tables is not exported, so a script removes whatever table
  // is there.
  exports.function("register_callback", [this](std::string destination, const Value& handlers) {
    register_callback(destination, handlers);
  });
  exports.function("unregister_callback",
                   [this](std::string destination) { unregister_callback(destination); });
  exports.function("callback", [this](std::string destination, std::string name, Args args) {
    callback(destination, name, args);
  });
  exports.function("global_callback", [this](std::string name, Args args) { global_callback(name, args); });
  exports.function("get_channel_handler_name", &ChatCallbackManager::get_channel_handler_name);
  // Each name is its text in capitals; the channel short names carry "CHANNEL_" before it.
  using namespace HANDLER_NAME;
  Exports names = exports.group("HANDLER_NAME");
  for (const std::string_view name : {ON_CONNECTED,
                                      ON_DISCONNECT,
                                      ON_CONNECTING,
                                      ON_ERROR,
                                      ON_CONNECT_LOST,
                                      ON_HANDLERS_ERROR,
                                      ON_LOGIN,
                                      ON_LOGOUT,
                                      INFO_CHAT_MSG,
                                      INFO_PERSONAL_MSG,
                                      INFO_SYSTEM_MSG,
                                      INFO_QUARVEL_MSG,
                                      INFO_GROUP_MSG,
                                      INFO_SYSTEM_CHAT,
                                      INFO_GROUP_INVITED,
                                      INFO_FRIEND_ADD,
                                      INFO_FRIEND_DEL,
                                      INFO_FRIEND_APPLY,
                                      INFO_FRIEND_APPLY_REFUSE,
                                      INFO_FRIEND_APPLY_DELETE,
                                      INFO_FRIEND_INFO_CHANGE,
                                      INFO_CHAT_GAME,
                                      INFO_OFFLINE,
                                      INFO_CREATE_GROUP,
                                      INFO_UPDATE_GROUP,
                                      INFO_VOICE_CHANNEL_USER_CHANGE,
                                      INFO_ADD_INVITED_MEMBER,
                                      INFO_ADD_GROUP_MEMBER,
                                      INFO_DELETE_GROUP,
                                      INFO_REMOVE_GROUP_MEMBER,
                                      INFO_DELETE_VOICE_GROUP,
                                      INFO_CREATE_VOICE_GROUP,
                                      INFO_FAVOR_CHANGE,
                                      INFO_UPDATE_SESSION,
                                      INFO_FB_FRIEND_ADD,
                                      INFO_FB_FRIEND_DEL,
                                      INFO_FB_FRIEND_INFO_CHANGE,
                                      INFO_FOLLOW_ADD,
                                      INFO_FOLLOW_BE_ADD,
                                      INFO_FOLLOW_DEL,
                                      INFO_FOLLOW_BE_DEL,
                                      INFO_FOLLOW_INFO_CHANGE,
                                      INFO_MAIL_UPDATE_PUSH}) {
    names.constant(to_upper(name), name);
  }
  // These are the short names that get_channel_handler_name joins to a channel, not whole handler
  // names. "friend_add" is exported as CHANNEL_FRIEND_ADD.
  for (const std::string_view name : {CHANNEL_FRIEND_ADD, CHANNEL_FRIEND_DEL, CHANNEL_FRIEND_INFO_CHANGE}) {
    names.constant(concat("CHANNEL_", to_upper(name)), name);
  }
}

}  // namespace vuvodez
