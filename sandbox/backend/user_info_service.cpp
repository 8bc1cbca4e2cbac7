/*
 * Knows callers in two ways: most routes need a known account, while a player token leads straight
 * to one role. Issuing a token joins the two: it finds or makes the account's role, maps the token
 * to it, hands the exchanged secret to the security service and files a chat key under both token
 * and player. `sender_of` then resolves later requests by that map, for this service and for
 * others such as the media service. The map holds raw pointers into `roles_`, so that container
 * must keep its elements in place and roles must not be erased while tokens point to them.
 */
#include "sandbox/backend/user_info_service.h"

#include <chrono>
#include <optional>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/key_exchange.h"
#include "sandbox/backend/security_service.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnauthorised = 401;
constexpr int kBadParameters = 10001;
constexpr Seconds kTokenLifetime = 24h;
constexpr size_t kChatKeyBytes = 8;

// The default argument is evaluated anew at each call, so "code" is not written into a map that
// several answers share.
Response success(const Value& fields = map()) {
  fields.set("code", 0);
  return Response::json(fields);
}

// A request with bad parameters is told so by the code in its JSON body, while an unknown sender
// gets a failure response with 401.
Response refusal(std::string_view message) {
  return Response::json(map({{"code", kBadParameters}, {"message", message}}));
}

// The player comes before the label in the key, unlike in the parameters: uid "7", label "vip" and
// player "p1" give "7/p1/vip". Without a player the middle part is empty, "7//vip".
std::string label_key(std::string_view uid, std::string_view label_id, std::string_view player_id) {
  return concat(uid, '/', player_id, '/', label_id);
}

}  // namespace

void UserInfoService::install() {
  route(kTokenRoute, &UserInfoService::issue_token);
  route("/client_api/get_players", &UserInfoService::list_roles);
  route("/client_api/get_global_players", &UserInfoService::list_roles);
  route("/client_api/get_punishment_details", &UserInfoService::list_punishments);
  route("/client_api/set_label", &UserInfoService::set_label);
  route("/client_api/set_label_ext_info", &UserInfoService::extend_label);
  // Registered on the backend directly, because this route is identified by its player token and
  // the local `route` would demand an account.
  backend_.route("/player_api/get_punishments", [this](const Request& request) {
    const Role* role = sender_of(request);
    return role ? success(map({{"punishments", role->punishments}})) : Response::failure(kUnauthorised);
  });
}

// Handlers receive the account by reference and need no null check: an unknown sender is turned
// away before they run.
void UserInfoService::route(std::string_view path, AccountRoute handler) {
  backend_.route(path, [this, handler](const Request& request) {
    const Account* account = backend_.service<Accounts>().sender_of(request);
    return account ? (this->*handler)(*account, request) : Response::failure(kUnauthorised);
  });
}

Role& UserInfoService::role(std::string_view uid, std::string_view player_id) {
  for (Role& role : roles_) {
    if (role.uid == uid && role.player_id == player_id) return role;
  }
  // A new role starts with an empty punishment list and with nil server and login time.
  return roles_.emplace_back(Role{std::string(uid), std::string(player_id)});
}

std::vector<const Role*> UserInfoService::roles() const {
  std::vector<const Role*> known;
  for (const Role& role : roles_) known.push_back(&role);
  return known;
}

// Issuing a token does not remove earlier ones, so several tokens may lead to the same role.
Role* UserInfoService::sender_of(const Request& request) {
  const auto found = role_by_token_.find(request.header("tiklo-token"));
  return found == role_by_token_.end() ? nullptr : found->second;
}

Value UserInfoService::label(std::string_view uid, std::string_view label_id,
                             std::string_view player_id) const {
  return labels_[label_key(uid, label_id, player_id)];
}

Response UserInfoService::issue_token(const Account& account, const Request& request) {
  const Value body = request.json();
  const Value offer = body["secret_exchange_data"];
  const std::optional<KeyExchange> exchange = answer_key_exchange(offer["public_key"].text());
  // Both refusals come before anything is stored, so a refused request leaves no role, token or
  // key behind.
  if (!body["player_id"].has_text()) return refusal("player_id is missing");
  if (!exchange || offer["algorithm_type"] != "dh1") return refusal("bad key exchange");

  // Each issue adds one entry and none is removed, so the closing number is unique: the first
  // token for "p1" is "player-p1-1", and the next token, whoever asks, ends in "-2".
  const std::string token = concat("player-", body["player_id"], '-', role_by_token_.size() + 1);
  Role& logged_in = role(account.uid, body["player_id"].text());
  logged_in.last_login_time = static_cast<int64_t>(backend_.clock().wall_time().count());
  role_by_token_[token] = &logged_in;
  // The secret is filed under the token and stays in the backend; the answer carries only the
  // server's public part.
  backend_.service<SecurityService>().add_player_secret(token, exchange->secret);
  const std::string chat_key = to_hex(random_bytes(kChatKeyBytes));
  // After two logins of one player, the first token still finds its own chat key, while the
  // player's entry holds the second.
  chat_key_by_token_[token] = chat_key;
  chat_key_by_player_[body["player_id"].text()] = chat_key;
  // The expiry is the wall time plus 24 hours in whole seconds: a token issued at 1767268800
  // expires at 1767355200.
  return success(map({
      {"tiklo_token", token},
      {"secret_exchange_data", map({{"algorithm_type", "dh1"}, {"public_key", exchange->server_public}})},
      {"signature_versions", list({"1", "2", "3"})},
      {"expire_time", static_cast<int64_t>((backend_.clock().wall_time() + kTokenLifetime).count())},
      {"key", chat_key},
  }));
}

std::optional<std::string> UserInfoService::chat_key_of_token(std::string_view token) const {
  // The map's `std::less<>` lets a string_view be looked up without building a string.
  const auto found = chat_key_by_token_.find(token);
  if (found == chat_key_by_token_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> UserInfoService::chat_key_of_player(std::string_view player_id) const {
  const auto found = chat_key_by_player_.find(player_id);
  if (found == chat_key_by_player_.end()) return std::nullopt;
  return found->second;
}

Response UserInfoService::list_roles(const Account& account, const Request& request) {
  // The flag counts as a true boolean in the body or as the exact text "true" in the query; a
  // query value of "1" does not set it.
  const bool with_punishment =
      request.json()["with_punishment"].is_true() || request.query()["with_punishment"] == "true";
  Value players = list();
  for (const Role& role : roles_) {
    if (role.uid != account.uid) continue;
    // Punishments are nil when they were not asked for, which differs from the empty list of a
    // role that has none. A role that never had a token issued has nil official_info.
    players.push(
        map({{"player_id", role.player_id},
             {"server_id", role.server_id},
             {"official_info",
              role.last_login_time.is_nil() ? Value() : map({{"last_login_time", role.last_login_time}})},
             {"punishments", with_punishment ? role.punishments : Value()}}));
  }
  return success(map({{"players", players}}));
}

Response UserInfoService::list_punishments(const Account& account, const Request& request) {
  const Value ids = request.json()["player_id_list"];
  if (!ids.is_list()) return refusal("player_id_list is no list");
  Value details = list();
  for (const Role& role : roles_) {
    // Ids that are unknown or belong to another account are left out without an error, and the
    // details follow the order of `roles_`, not of the request.
    if (role.uid != account.uid || !contains(ids, role.player_id)) continue;
    details.push(map({{"player_id", role.player_id}, {"punishments", role.punishments}}));
  }
  return success(map({{"players_punishment_details", details}}));
}

Response UserInfoService::set_label(const Account& account, const Request& request) {
  const Value body = request.json();
  // The label itself may be an empty text, since only its type is checked.
  if (!body["label_id"].has_text() || !body["label"].is_text())
    return refusal("label_id and label are required");
  // The new body replaces the old one whole, so an "ext_oper" added earlier is lost unless the new
  // body brings its own.
  labels_.set(label_key(account.uid, body["label_id"].text(), body["user_id"].text()), body);
  return success();
}

Response UserInfoService::extend_label(const Account& account, const Request& request) {
  const Value body = request.json();
  const Value held = label(account.uid, body["label_id"].text(), body["user_id"].text());
  if (held.is_nil()) return refusal("the label is not set");
  // `held` is the same map that `labels_` keeps, so the change needs no storing back.
  held.set("ext_oper", body["ext_oper"]);
  return success();
}

}  // namespace vuvodez::sandbox
