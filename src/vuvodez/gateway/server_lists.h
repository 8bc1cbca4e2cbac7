// The game's questions about servers, the player's whereabouts and the account's roles. Unless told
// otherwise, each answers cb(true, result) or cb(false, status, message). Nothing is retried.
#pragma once

#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

struct GatewayReply;

class ServerLists final : public Module {
 public:
  explicit ServerLists(Sdk& sdk);

  // --- Servers. `params` is {tags, server_ids}; a server's `realm` is its first address, or "". ---

  // `options` are request options of the HTTP client.
  void alive_servers_with_params(Callback cb, const Value& params = {}, const Value& options = {});
  // The callback may stand in place of the tags.
  void alive_servers(const Value& tags, Callback cb = {});
  // As the logged-in account sees them.
  void alive_servers_auth_with_params(Callback cb, const Value& params = {});
  void alive_servers_with_auth(const Value& tags, Callback cb);
  // (params, cb). The records are handed on unchanged.
  Hookable<void(const Value&, Callback)> get_recommend_servers;

  // (cb). Answers from memory once the gateway has named a location.
  Hookable<void(Callback)> get_ip_location_async;

  // --- Roles ---

  // From the game servers. A failure is cb(false, code).
  void get_players_from_gs(Callback cb);
  // From the user-info service.
  void get_players(const Value& token, Callback cb);
  void get_players_with_query(const Value& query, Callback cb);
  // For a global build: acquires without telling the acquire listener, then gives {global_players,
  // quarvel_config}. The game's next acquire for the same region needs no request.
  void login_global_center(const Value& vendor_name, Callback cb);

  void describe(Exports& exports) override;

 private:
  void report_alive_servers(const GatewayReply& reply, bool ok, std::string_view action, const Callback& cb);
  void ask_recommend_servers(const Value& params, Callback cb);
  void ask_location(Callback cb);
  void list_global_players(const Callback& cb);

  Value location_;
};

}  // namespace vuvodez
