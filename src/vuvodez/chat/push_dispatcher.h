// `vuvodez_chat_push_dispatcher`: between the chat connection and its consumers. Socket events become chat
// states and then calls of every server-handler table; a frame that answers no request goes, by its
// destination, to the client push handler and then to the model push handler.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

// What a consumer hears of the connection. Any member may be left empty; the dispatcher then writes a
// warning for that event. Tables are told apart by identity, so each registrant keeps its own.
struct ServerHandlers {
  std::function<void()> on_connect_start;
  std::function<void()> on_connecting;
  std::function<void()> on_connected;
  std::function<void(const std::string& message)> on_connect_error;
  std::function<void()> on_disconnect;
  std::function<void(const std::string& message, int64_t code)> on_error;
};
using ServerHandlersPtr = std::shared_ptr<const ServerHandlers>;

// Offers the members of a server-handler table by name in `group`. `table` gives the table, or null before it
// is built; a call then, or to a member that the table lacks, does nothing.
void describe_server_handlers(Exports group, std::function<const ServerHandlers*()> table);

// (header, body) of one push.
using PushHandler = std::function<void(const Value& header, const Value& body)>;

class ChatPushDispatcher final : public Module {
 public:
  using Module::Module;

  void register_server_handlers(ServerHandlersPtr handlers);
  void unregister_server_handlers(const ServerHandlersPtr& handlers);
  void register_chat_handlers(std::string_view destination, PushHandler handler);
  void unregister_chat_handlers(std::string_view destination);
  // A registrant may name itself, so that it removes only its own handler.
  void register_chat_v2_handlers(std::string_view destination, PushHandler handler,
                                 const void* owner = nullptr);
  void unregister_chat_v2_handlers(std::string_view destination);
  // Removes the destination's handler only while the owner's is the one registered.
  void unregister_chat_v2_handlers(std::string_view destination, const void* owner);

  // Each publishes its state, then calls that member of every table, unprotected.
  void on_connect_start();
  void on_connecting();
  void on_connected();
  void on_connect_error(const std::string& message);
  void on_disconnect();
  void on_error(const std::string& message, std::optional<int64_t> code = {});

  // Routes one push; a failing handler is caught and reported.
  void handle_message(const Value& header, const Value& body);

  void describe(Exports& exports) override;

 private:
  template <class Member, class... A>
  void notify(std::string_view state, std::string_view name, Member member, const A&... args);
  void run_push_handler(std::string_view marker, const PushHandler& handler, const Value& header,
                        const Value& body, bool notify_game);

  std::vector<ServerHandlersPtr> server_handlers_;
  // The handler tables that came over the bridge, by their identity, each with the entry that stands for it
  // in the list; its members are read from the table at each event.
  std::vector<std::pair<Value, ServerHandlersPtr>> exported_tables_;
  std::map<std::string, PushHandler, std::less<>> chat_handlers_;
  struct ModelHandler {
    PushHandler handler;
    const void* owner;
  };
  std::map<std::string, ModelHandler, std::less<>> model_handlers_;
};

}  // namespace vuvodez
