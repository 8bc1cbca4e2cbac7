// `server_api.vuvodez_user_info`: the client of the user-info service. Requests carry the account token and
// answer cb(true, result) or cb(false, code, message).
#pragma once

#include <memory>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ServerApi;

class UserInfoApi final : public Module {
 public:
  explicit UserInfoApi(Sdk& sdk);
  ~UserInfoApi() override;
  void load() override;

  // One attempt of at most 30 s, with the key exchange whose secret then signs the token's requests.
  // cb(true, reply).
  void get_player_token_http(const Value& player_id, Callback cb);

  // --- Punishments. A refusal also gives the reply body. ---

  // Of the current role, under the player token.
  void get_punishment(Callback cb);
  void get_punishment_details(const Value& player_id_list, Callback cb);

  // --- The account's roles: cb(true, players) ---

  // The token is not used.
  void get_players(const Value& token, Callback cb);
  // Deprecated. A refusal also gives the reply body.
  void get_players2(Callback cb);
  void get_players_v2(const Value& params, Callback cb);
  void get_players_with_query(const Value& query, Callback cb);
  // Across the regions of a global build; an Error without an account token.
  void get_global_players(Callback cb);

  // --- Labels on accounts and roles: cb(true, reply) ---

  void set_label(const Value& params, Callback cb);
  void set_label_ext_info(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void request_player_token(const Value& player_id, Callback cb);

  std::unique_ptr<ServerApi> api_;
};

}  // namespace vuvodez
