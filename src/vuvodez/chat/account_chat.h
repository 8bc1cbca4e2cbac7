// `chat.vuvodez_chat_account`: the function-style chat of the account, on destination "acc_chat", over the
// role's connection. Once opened it logs in on every connection, and a login elsewhere leaves role chat up.
#pragma once

#include <memory>
#include <string>

#include "vuvodez/chat/chat_functions.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

struct ServerHandlers;
struct ServerInitHandlers;

class AccountChat final : public Module {
 public:
  explicit AccountChat(Sdk& sdk);
  void load() override;

  // (game handler table)
  void init(const Value& handlers = {});
  // Opens account chat and logs in; while open, later calls do nothing.
  void open(const Value& flag = {});
  void login();
  // Takes no action: the connection is role chat's.
  void logout() {}
  bool is_login_succ() const { return login_succ_; }
  std::string get_status();
  // Account chat keeps no error text of its own.
  std::string get_last_error_msg() const { return ""; }
  Value get_session_type(const Value& session_id);
  // The session between the signed-in account and another chat user id; "" without an account.
  std::string personal_session_id(const Value& with_user_id);

  // The requests, as role chat's on destination "acc_chat", without at-lists.
  ChatFunctions& functions() { return functions_; }
  // Set when the guarded re-export of this module is built: from then on every call of its exported
  // functions runs as a guarded call, also through the bare name.
  void set_guarded() { guarded_ = true; }
  bool guarded() const { return guarded_; }

  void describe(Exports& exports) override;

 private:
  // Sets should_open and logs in, unless account chat is open already.
  void open_once();
  void guarded_login();
  void on_login(const Value& reply);
  void route(const Value& header, const Value& body);
  void route_friend(const std::string& method, const Value& data);
  void deliver(std::string_view name, Args args);
  // Hands one bucket of a message push to the game: the fan-out that the module offers as INFO_MSG.
  void deliver_bucket(std::string_view bucket, const Value& messages);
  ServerInitHandlers server_init_handlers();
  bool on_check_rpc_call_start();

  void on_connected();

  ChatFunctions functions_;
  std::string state_{"no_player_token"};
  bool should_open_ = false;
  bool follows_logout_ = false;
  bool guarded_ = false;
  bool login_succ_ = false;
  bool get_chat_token_process_ = false;
  int64_t login_process_start_time_ = 0;
  std::shared_ptr<const ServerHandlers> server_handlers_;
};

}  // namespace vuvodez
