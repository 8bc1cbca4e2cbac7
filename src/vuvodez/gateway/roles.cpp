/*
 * Stores the role that the game plays, tells subscribers about it and answers the game about the
 * role's token. `set_player_info` replaces the stored role and keeps the game's callback; a token
 * or its failure arrives later as a topic, which the subscriptions made by `follow_session` pass
 * to that callback. So `follow_session` has to run first. Login and logout reset the flag that
 * decides whether the same role is announced again.
 */
#include "vuvodez/gateway/roles.h"

#include <utility>

#include "vuvodez/account/realname/heartbeat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view GET_PLAYER_TOKEN_SUCC = "GET_PLAYER_TOKEN_SUCC";
constexpr std::string_view GET_PLAYER_TOKEN_FAIL = "GET_PLAYER_TOKEN_FAIL";
constexpr std::string_view kTag = "base#vuvodez_quarvel";

// Runs before `set_player_info` changes anything, so a refused table leaves the current role in
// place. `player_id` may be a number, since it is turned into text afterwards, but `server_id`
// must already be text.
void require_role(const Value& role) {
  require(role.truthy(), "player_info can not be nil");
  require(role["server_id"].truthy(), "server_id can not be nil");
  require(role["server_id"].is_text(), "server_id should be string");
  require(role["player_id"].truthy(), "player_id can not be nil");
  require(role["player_name"].truthy(), "player_name can not be nil");
}

}  // namespace

void Roles::follow_session() {
  if (std::exchange(is_following_, true)) return;
  Topics& topics = use<Topics>();
  // The stored role stays, yet after a new login even that same role is announced again.
  topics.subscribe(topic::quarvel::LOGIN, [this] { has_set_player_info_ = false; });
  topics.subscribe(topic::quarvel::LOGOUT, [this] { leave_role(); });
  topics.subscribe(topic::tesh::GET_PLAYER_TOKEN, [this](const Value& token) {
    role_callback_(true, map({{"type", GET_PLAYER_TOKEN_SUCC}}));
    use<Session>().PLAYER_INFO.update(PLAYER_UPDATE_TYPE::TIKLO_TOKEN, token);
  });
  topics.subscribe(topic::tesh::GET_PLAYER_TOKEN_FAIL, [this](const Value& failure) {
    role_callback_(
        false, map({{"type", GET_PLAYER_TOKEN_FAIL}, {"code", failure["code"]}, {"msg", failure["msg"]}}));
  });
}

void Roles::set_player_info(const Value& player_info, const Value& type, Callback cb) {
  require_role(player_info);
  // Stored ids are text, so the comparison below needs text too: the id 42 and a later "42" mean
  // the same role.
  const Value player_id = id_text(player_info["player_id"], "player_id");
  player_info.set("player_id", player_id);
  role_callback_ = std::move(cb);

  PlayerRecord& role = use<Session>().PLAYER_INFO;
  // Read before `role.set`, since the old id and token are still needed once the new role is
  // stored.
  const Value old_role = role.get();
  const bool is_same_role = old_role["player_id"] == player_id;
  if (!is_same_role) use<SessionScope>().end_role();
  role.set(player_info);
  // No new token is fetched for the same role.
  if (is_same_role && old_role.has("player_token")) role.get().set("player_token", old_role["player_token"]);

  // The exchange stands first so that the flag is set whatever the second test says. After a login
  // role 42 is announced, 42 again is not, and 43 is.
  const bool is_announced = !std::exchange(has_set_player_info_, true) || !is_same_role;
  if (is_announced) use<Topics>().publish(topic::quarvel::SET_PLAYER_INFO, role.clone());
  // Without the profile service the call is refused, and an unannounced repeat with a known token
  // gets its success from that token. Otherwise the callback waits for a token topic.
  if (!use<Profile>().is_initialised_or_chained()) {
    refuse_without_profile(std::exchange(role_callback_, {}));
  } else if (!is_announced && role.get().has("player_token")) {
    // No fetch starts for the role again: the token that it holds is the answer.
    use<HostCalls>().answer_later(role_callback_, {true, map({{"type", GET_PLAYER_TOKEN_SUCC}})});
  }
  use<Stat>().stat_action("mivo_set_player_info_invoke", type, {},
                          map({{"new_player_id", player_id}, {"old_player_id", old_role["player_id"]}}));
  if (type.truthy()) announce_type(type);
}

// Only the profile service fetches a role's token, so without it the callback would wait for ever.
// It answers once: a token that a later `init` brings is not this call's.
void Roles::refuse_without_profile(const Callback& cb) {
  use<Log>().error(kTag, "set_player_info: tesh is not initialised, so no player token will come");
  use<HostCalls>().answer_later(cb, {false, map({{"type", GET_PLAYER_TOKEN_FAIL},
                                                 {"code", QUARVEL_ERROR_CODE::QUARVEL_ERROR_NOT_INIT},
                                                 {"msg", Profile::NOT_INITIALISED}})});
}

void Roles::announce_type(const Value& type) {
  use<Topics>().publish(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE, use<Session>().PLAYER_INFO.clone(), type);
  if (type == "enterGame") use<PlayTimeHeartbeat>().heartbeat_start();
  if (type == "exitGame") use<PlayTimeHeartbeat>().heartbeat_stop();
}

void Roles::player_offline() {
  // The role is cleared before the two topics go out, so their subscribers no longer find it in
  // PLAYER_INFO.
  leave_role();
  use<Topics>().publish(topic::tesh::CLEAR_PLAYER_TOKEN);
  use<Topics>().publish(topic::quarvel::PLAYER_OFFLINE);
}

void Roles::leave_role() {
  // Makes the next `set_player_info` announce its role, even if it is the one just left.
  has_set_player_info_ = false;
  use<SessionScope>().end_role();
  use<Session>().PLAYER_INFO.clear();
}

void Roles::describe(Exports& exports) {
  exports.constant("SET_PLAYER_INFO_CALLBACK_EVENT",
                   map({VUVODEZ_NAMED(GET_PLAYER_TOKEN_SUCC), VUVODEZ_NAMED(GET_PLAYER_TOKEN_FAIL)}));
}

}  // namespace vuvodez
