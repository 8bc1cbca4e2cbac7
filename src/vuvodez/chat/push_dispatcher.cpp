/*
 * Carries socket events and pushed frames to their consumers. An event first publishes its state
 * and then calls the matching member of each registered table; an exception from a member ends
 * that round at once. A push is looked up by its destination in two maps, first the client
 * handlers and then the model handlers, and each handler runs inside a catch that reports the
 * failure. A game's table is represented in the shared list by an empty ServerHandlers entry, and
 * exported_tables_ leads from that entry back to the table.
 */
#include "vuvodez/chat/push_dispatcher.h"

#include <algorithm>

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/log_copy.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#dsp";

}  // namespace

void ChatPushDispatcher::register_server_handlers(ServerHandlersPtr handlers) {
  if (!handlers) return;
  // Pointers are compared, not contents, so the same table registered twice is still called once
  // for each event.
  if (std::find(server_handlers_.begin(), server_handlers_.end(), handlers) != server_handlers_.end()) return;
  server_handlers_.push_back(std::move(handlers));
}

void ChatPushDispatcher::unregister_server_handlers(const ServerHandlersPtr& handlers) {
  std::erase(server_handlers_, handlers);
}

void ChatPushDispatcher::register_chat_handlers(std::string_view destination, PushHandler handler) {
  // One handler for each destination: a later registration replaces the earlier one without
  // notice.
  chat_handlers_[std::string(destination)] = std::move(handler);
}

void ChatPushDispatcher::unregister_chat_handlers(std::string_view destination) {
  if (const auto found = chat_handlers_.find(destination); found != chat_handlers_.end()) {
    chat_handlers_.erase(found);
  }
}

void ChatPushDispatcher::register_chat_v2_handlers(std::string_view destination, PushHandler handler,
                                                   const void* owner) {
  model_handlers_[std::string(destination)] = {std::move(handler), owner};
}

void ChatPushDispatcher::unregister_chat_v2_handlers(std::string_view destination) {
  if (const auto found = model_handlers_.find(destination); found != model_handlers_.end()) {
    model_handlers_.erase(found);
  }
}

void ChatPushDispatcher::unregister_chat_v2_handlers(std::string_view destination, const void* owner) {
  const auto found = model_handlers_.find(destination);
  // If A registers and B then replaces it, A's removal finds B as the owner and leaves the entry
  // alone.
  if (found != model_handlers_.end() && found->second.owner == owner) model_handlers_.erase(found);
}

template <class Member, class... A>
void ChatPushDispatcher::notify(std::string_view state, std::string_view name, Member member,
                                const A&... args) {
  // Published before the tables are called, and also when no table is registered.
  use<ChatStates>().publish(state);
  const auto tables = server_handlers_;  // A handler may register or unregister.
  for (const ServerHandlersPtr& table : tables) {
    // A game's table is read at each event: the game may fill or change it after registering it.
    const auto game = std::find_if(exported_tables_.begin(), exported_tables_.end(),
                                   [&table](const auto& entry) { return entry.second == table; });
    // The entry that stands for a game's table has no members of its own, so the functions have to
    // be read from that table. One that an earlier handler of the same event unregistered is no
    // longer found here and ends in the warning below.
    if (game != exported_tables_.end()) {
      // Taken by value, since the call may unregister this table and erase the entry that `game`
      // points at.
      const Value handler = game->first[name];
      if (handler.is_callback()) {
        handler.callback()(args...);
        continue;
      }
    } else if (const auto& handler = (*table).*member) {
      handler(args...);
      continue;
    }
    const bool on_error = name == "on_error";
    use<ApiLog>().warn(
        use<ChatLogUtil>().header(), kTag,
        on_error ? "exec_server_handler_method_on_error_not_found" : "exec_server_handler_method_not_found",
        map({{"method", name}}));
  }
}

void ChatPushDispatcher::on_connect_start() {
  notify(chat_state::CONNECT_START, "on_connect_start", &ServerHandlers::on_connect_start);
}

void ChatPushDispatcher::on_connecting() {
  notify(chat_state::CONNECTING, "on_connecting", &ServerHandlers::on_connecting);
}

void ChatPushDispatcher::on_connected() {
  notify(chat_state::CONNECTED, "on_connected", &ServerHandlers::on_connected);
}

void ChatPushDispatcher::on_connect_error(const std::string& message) {
  notify(chat_state::CONNECT_ERROR, "on_connect_error", &ServerHandlers::on_connect_error, message);
}

void ChatPushDispatcher::on_disconnect() {
  notify(chat_state::DISCONNECT, "on_disconnect", &ServerHandlers::on_disconnect);
}

void ChatPushDispatcher::on_error(const std::string& message, std::optional<int64_t> code) {
  // Handlers get a number in either case; an absent code becomes this constant.
  const int64_t given = code.value_or(CHAT_ERROR_CODES::CODE_DISPATCHER_ON_ERROR_NO_CODE);
  notify(chat_state::ERROR, "on_error", &ServerHandlers::on_error, message, given);
}

void ChatPushDispatcher::handle_message(const Value& header, const Value& body) {
  const Value destination = header["destination"];
  // A push without text in its destination is dropped with no log line.
  if (!destination.has_text()) return;
  const std::string& name = destination.text();
  // Copies, since a handler may replace itself.
  if (const auto found = chat_handlers_.find(name); found != chat_handlers_.end()) {
    const PushHandler handler = found->second;
    run_push_handler("exe_chat_handlers >>", handler, header, body, true);
  }
  // Looked up after the client handler has run, so changes that it makes to the model handlers
  // already count for this push.
  if (const auto found = model_handlers_.find(name); found != model_handlers_.end()) {
    const PushHandler handler = found->second.handler;
    run_push_handler("exe_chat_v2_handlers >>", handler, header, body, false);
  }
}

void ChatPushDispatcher::run_push_handler(std::string_view marker, const PushHandler& handler,
                                          const Value& header, const Value& body, bool notify_game) {
  Log& log = use<Log>();
  log.debug(kTag, marker);
  // Handed over as functions, so that the copying is done only if the log calls them.
  log.debug(
      kTag, [&] { return without_tokens(header); }, " ", [&] { return without_tokens(body); });
  try {
    handler(header, body);
  } catch (const std::exception& error) {  // The game's own exceptions too.
    // Only failures of the client handlers are passed to the callback manager; a model handler's
    // failure ends in the warning alone.
    if (notify_game) {
      use<ChatCallbackManager>().notify_handlers_error(kTag, error.what());
    }
    use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "handle_message_has_error",
                       map({{"error", error.what()}}));
  }
}

void describe_server_handlers(Exports group, std::function<const ServerHandlers*()> table) {
  // Yields a copy of the function, empty when there is no table, so the callers below need one
  // test for both cases. The table is asked for at each call, not when the group is described.
  const auto member = [table](auto ServerHandlers::*field) {
    const ServerHandlers* handlers = table();
    return handlers ? handlers->*field : nullptr;
  };
  group.function("on_connect_start", [member] {
    if (const auto handler = member(&ServerHandlers::on_connect_start)) handler();
  });
  group.function("on_connecting", [member] {
    if (const auto handler = member(&ServerHandlers::on_connecting)) handler();
  });
  group.function("on_connected", [member] {
    if (const auto handler = member(&ServerHandlers::on_connected)) handler();
  });
  group.function("on_connect_error", [member](const Value& message) {
    if (const auto handler = member(&ServerHandlers::on_connect_error)) handler(message.text_or(""));
  });
  group.function("on_disconnect", [member] {
    if (const auto handler = member(&ServerHandlers::on_disconnect)) handler();
  });
  // An absent code arrives as 0 here, unlike in the dispatcher's own on_error, which puts a
  // constant in its place.
  group.function("on_error", [member](const Value& message, const Value& code) {
    if (const auto handler = member(&ServerHandlers::on_error))
      handler(message.text_or(""), code.integer_or(0));
  });
}

void ChatPushDispatcher::describe(Exports& exports) {
  const auto handler_of = [](const Callback& cb) -> PushHandler {
    return [cb](const Value& header, const Value& body) { cb(header, body); };
  };
  exports.function("register_chat_handlers", [this, handler_of](std::string destination, Callback cb) {
    register_chat_handlers(destination, handler_of(cb));
  });
  exports.function("unregister_chat_handlers",
                   [this](std::string destination) { unregister_chat_handlers(destination); });
  exports.function("register_chat_v2_handlers", [this, handler_of](std::string destination, Callback cb) {
    // No owner is given, so the entry holds null and a removal that names an owner leaves it in
    // place.
    register_chat_v2_handlers(destination, handler_of(cb));
  });
  exports.function("unregister_chat_v2_handlers",
                   [this](std::string destination) { unregister_chat_v2_handlers(destination); });
  exports.function("handle_message", &ChatPushDispatcher::handle_message);
  exports.function("register_server_handlers", [this](const Value& table) {
    if (!table.is_table()) throw Error("register_server_handlers: the handlers must be a table");
    // The same table registered again changes nothing; without this check it would get a second
    // entry in the list and be called twice for each event.
    for (const auto& [known, handlers] : exported_tables_) {
      if (known == table) return;
    }
    exported_tables_.emplace_back(table, std::make_shared<ServerHandlers>());
    register_server_handlers(exported_tables_.back().second);
  });
  exports.function("unregister_server_handlers", [this](const Value& table) {
    const auto found = std::find_if(exported_tables_.begin(), exported_tables_.end(),
                                    [&table](const auto& entry) { return entry.first == table; });
    if (found == exported_tables_.end()) return;
    // Comes before the erase, because `found->second` is part of the entry that the erase
    // destroys.
    unregister_server_handlers(found->second);
    exported_tables_.erase(found);
  });
  exports.function("on_connect_start", &ChatPushDispatcher::on_connect_start);
  exports.function("on_connecting", &ChatPushDispatcher::on_connecting);
  exports.function("on_connected", &ChatPushDispatcher::on_connected);
  // A nil message becomes an empty text; other values are turned into text rather than refused.
  exports.function("on_connect_error", [this](const Value& message) {
    on_connect_error(message.is_nil() ? "" : to_text(message));
  });
  exports.function("on_disconnect", &ChatPushDispatcher::on_disconnect);
  exports.function("on_error", [this](const Value& message, std::optional<int64_t> code) {
    on_error(message.is_nil() ? "" : to_text(message), code);
  });
}

}  // namespace vuvodez
