// `native.core.login`: the account road of a native game. Results of the account and game-server logins reach
// the game through the gateway listeners that `native.core.init` registered, not through these functions.
#pragma once

#include <functional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativeLogin final : public Module {
 public:
  using Module::Module;

  // cb(reply record) with the server-list body as it came, or a failure record.
  void get_server_list(Callback cb);
  // cb(reply record) with the login announcements' body, or a failure record.
  void get_anns(Callback cb);

  // {login_vendor}; the result goes to the acquire listener.
  void login(const Value& params);
  // {token, login_server}; the token defaults to the session's. Does nothing without a token.
  void enter_game(const Value& params);
  // {vendor}; answers the success record at once, whether or not the page opened.
  Value open_user_center(const Value& params);
  void open_custom_service(const Value& params, Callback cb);
  // {vendor}, cb; a callback given alone is the cb.
  void show_userinfo_completion(const Value& params, Callback cb);
  // The role record {server_id, player_id, player_name, ...}.
  void set_player_info(const Value& record);
  void logout();
  // The session record, with the account centre's token where it holds one.
  Value user_info();
  // The vendor option table.
  Value sdk_info();

  // Demo hooks over the outside test module, which no release ships.
  void analog_enter_game(const Value& player_id, const Value& player_name, const Value& game_server,
                         Callback cb);
  void anlog_login_game(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  // Hands the kept ticket on, fetching one first when none is kept; answers cb the failure when none comes.
  void with_ticket(const Callback& cb, std::function<void(const std::string&)> then);
  void enter_as(const Value& player_id, const Value& player_name, const Value& game_server,
                const Callback& cb);
  Callback test_function(std::string_view name);

  std::string ticket_;
};

}  // namespace vuvodez
