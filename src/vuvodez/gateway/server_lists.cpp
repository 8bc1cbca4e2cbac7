/*
 * Asks the gateway and the user-info service about servers, the location and roles, and turns the
 * replies into the game's callbacks. The server lists, with or without a login, meet in
 * `report_alive_servers`, which answers first and then logs the result. The global login is a
 * chain: acquire a token, hold it for the region, then fetch the players. The one piece of reply
 * data kept here is the location.
 */
#include "vuvodez/gateway/server_lists.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/acquire.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

Value tag_params(const Value& tags) {
  // An empty table means no filter: {} gives no parameters at all, while {"a"} gives {tags {"a"}}.
  return tags.is_table() && tags.empty() ? map() : map({{"tags", tags}});
}

// Changes the reply's own records in place. A realm list {"a", "b"} becomes "a", an empty list
// becomes "", and a text stays as it is.
Value with_first_realms(const Value& servers) {
  for (const Value& server : servers.items()) {
    if (server.is_table() && !server["realm"].is_text())
      server.set("realm", server["realm"].at(0).or_else(""));
  }
  return servers;
}

}  // namespace

// Binds the two hookable members to private methods; `describe` exports the members themselves, so
// the game's calls pass through them.
ServerLists::ServerLists(Sdk& sdk)
    : Module(sdk),
      get_recommend_servers(this, &ServerLists::ask_recommend_servers),
      get_ip_location_async(this, &ServerLists::ask_location) {}

void ServerLists::alive_servers_with_params(Callback cb, const Value& params, const Value& options) {
  auto on_reply = [this, cb = std::move(cb)](const GatewayReply& reply) {
    // A success whose body has no `servers` table turns into a failure here, so the report can
    // rely on the table.
    const GatewayReply verdict = reply.requiring(reply.body["servers"].is_table());
    report_alive_servers(verdict, verdict.ok(), "mivo_alive_servers_end", cb);
  };
  use<GatewayRequests>().get("get_alive_servers", params, std::move(on_reply), options);
}

void ServerLists::alive_servers(const Value& tags, Callback cb) {
  // Serves the call form alive_servers(cb); the second argument is then ignored.
  if (tags.is_callback()) return alive_servers_with_params(tags.callback());
  alive_servers_with_params(std::move(cb), tag_params(tags));
}

void ServerLists::alive_servers_auth_with_params(Callback cb, const Value& params) {
  use<GatewayRequests>().post_logined(
      "/alive_servers", params, [this, cb = std::move(cb)](const GatewayReply& reply) {
        const GatewayReply verdict = reply.requiring(reply.body["servers"].is_table());
        // Success here takes HTTP 200 and a body code of 0. With a body code of 200 `ok` would
        // hold, but this call reports a failure.
        report_alive_servers(verdict, verdict.has_code_zero(), "mivo_alive_servers_auth_end", cb);
      });
}

void ServerLists::alive_servers_with_auth(const Value& tags, Callback cb) {
  alive_servers_auth_with_params(std::move(cb), tag_params(tags));
}

// `ok` is passed in because the two callers judge success by different tests.
void ServerLists::report_alive_servers(const GatewayReply& reply, bool ok, std::string_view action,
                                       const Callback& cb) {
  if (ok) {
    cb(true, with_first_realms(reply.body["servers"]));
    use<QualityLog>().commit_action_succ_main(action);
  } else {
    cb(false, reply.status, reply.message());
    use<QualityLog>().commit_action_fail_main(action, {}, reply.status, reply.message());
  }
}

void ServerLists::ask_recommend_servers(const Value& params, Callback cb) {
  use<GatewayRequests>().get(
      "get_recommend_servers", params, [cb = std::move(cb)](const GatewayReply& reply) {
        reply.ok() ? cb(true, reply.body["servers"]) : cb(false, reply.status, reply.message());
      });
}

void ServerLists::ask_location(Callback cb) {
  if (location_.truthy()) {
    cb(true, location_);
    return;
  }
  use<GatewayRequests>().post("get_location", map(), [this, cb = std::move(cb)](const GatewayReply& reply) {
    const Value data = reply.body["data"];
    // Without data the caller gets an empty table and nothing is stored, so the next call asks the
    // gateway again.
    if (reply.ok() && data.truthy()) location_ = data;
    reply.ok() ? cb(true, data.or_else(map())) : cb(false, reply.status, reply.message());
  });
}

void ServerLists::get_players_from_gs(Callback cb) {
  use<GatewayRequests>().post_logined("/get_players", map(), [cb = std::move(cb)](const GatewayReply& reply) {
    // A request cut off by a logout ends here too, as cb(false, 7000002).
    reply.has_code_zero() ? cb(true, reply.body["result"]) : cb(false, reply.status);
  });
}

void ServerLists::get_players(const Value& token, Callback cb) {
  use<UserInfoApi>().get_players(token, std::move(cb));
}

void ServerLists::get_players_with_query(const Value& query, Callback cb) {
  use<UserInfoApi>().get_players_with_query(query, std::move(cb));
}

void ServerLists::login_global_center(const Value& vendor_name, Callback cb) {
  // Tested before the region tokens are dropped, so a refused call leaves them in place.
  if (!use<Config>().get_config(config_key::GLOBAL_QUARVEL_ENABLED).truthy()) {
    cb(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_NOT_ENABLED,
       "login_global_center failed, global quarvel not enabled!");
    return;
  }
  // The second argument depends on the first: a token on success, otherwise the failure code.
  const Callback on_acquired = [this, cb](bool ok, const Value& token_or_code, const Value& message) {
    if (ok) {
      // Held before the players are fetched, so the token stays available even if that second step
      // fails.
      use<Acquire>().hold_region_token(use<Config>().get_config(config_key::REGION), token_or_code);
      list_global_players(cb);
    } else {
      cb(false, token_or_code, message.or_else("login global center failed!"));
    }
  };
  // A held token can stand in for an acquire, so the old ones are dropped first to make this call
  // fetch a new one.
  use<Acquire>().drop_region_tokens();
  use<Acquire>().acquire(vendor_name, {}, map({{"override_acquire_listener", on_acquired}}));
}

void ServerLists::list_global_players(const Callback& cb) {
  use<UserInfoApi>().get_global_players([this, cb](bool ok, const Value& players_or_status) {
    // The configuration is read when the players arrive, not when they are asked for.
    ok ? cb(true, map({{"global_players", players_or_status},
                       {"quarvel_config", use<CdnConfig>().get_global_quarvel_configs()}}))
       : cb(false, players_or_status, "get global players failed!");
  });
}

void ServerLists::describe(Exports& exports) {
  exports.function("alive_servers_with_params", &ServerLists::alive_servers_with_params);
  exports.function("alive_servers", &ServerLists::alive_servers);
  exports.function("alive_servers_auth_with_params", &ServerLists::alive_servers_auth_with_params);
  exports.function("alive_servers_with_auth", &ServerLists::alive_servers_with_auth);
  exports.function("get_recommend_servers", get_recommend_servers);
  exports.function("get_ip_location_async", get_ip_location_async);
  exports.function("get_players_from_gs", &ServerLists::get_players_from_gs);
  exports.function("get_players", &ServerLists::get_players);
  exports.function("get_players_with_query", &ServerLists::get_players_with_query);
  exports.function("login_global_center", &ServerLists::login_global_center);
}

}  // namespace vuvodez
