#include "vuvodez/friend/favor.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#favor";
constexpr int kServiceSuccess = 200;
// What a query hears when the module is neither initialised nor in the chain that initialises it.
constexpr std::string_view kNotInitialised = "favor not init";

}  // namespace

void Favor::init() {
  use<FriendLogUtil>().call(kTag, "init", LOG_LEVEL::HIGH);
  if (inited_) return;
  inited_ = true;
  Topics& topics = use<Topics>();
  const auto offline = [this] { role_online_ = false; };
  topics.subscribe(topic::quarvel::LOGIN, offline);
  // Another role, the role offline or a logout: queries wait for the next role to come online.
  use<SessionScope>().on_end(SessionScope::Bound::kRole, offline);
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, [this, &topics] {
    role_online_ = true;
    topics.publish(topic::favor::INITED, true);
  });
}

// Only the profile service brings a role online, and only `init` hears it come: without either the game
// would wait for ever. A module registered in the chain is initialised with it.
std::optional<std::string_view> Favor::missing_component() {
  if (!use<Profile>().is_initialised_or_chained()) return Profile::NOT_INITIALISED;
  if (!inited_ && !use<Init>().will_initialise("favor")) return kNotInitialised;
  return std::nullopt;
}

void Favor::get_favors_by_ids(const Value& user_type, const Value& user_ids, Callback cb) {
  query("get_favors_by_ids", "/favor/get_favors_by_ids",
        map({{"user_type", user_type}, {"user_ids", user_ids}}), std::move(cb));
}

void Favor::get_topn_favors(const Value& user_type, const Value& topn, const Value& skip, Callback cb) {
  query("get_topn_favors", "/favor/get_topn_favors",
        map({{"user_type", user_type}, {"topn", topn}, {"skip", skip}}), std::move(cb));
}

void Favor::query(std::string_view name, std::string_view path, const Value& body, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, name, LOG_LEVEL::LOW);
  const std::optional<std::string_view> missing = missing_component();
  if (!role_online_ && !missing) return;
  const Callback answer = log.answering(kTag, name, LOG_LEVEL::LOW, std::move(cb));
  if (!role_online_) {
    use<HostCalls>().answer_later(answer, {false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_NOT_INIT, *missing});
    return;
  }
  // A query of a role that has left answers its cut-off when the role leaves, and its reply nobody.
  const int64_t held = use<SessionScope>().hold_cut_off(name, answer, SessionScope::Bound::kRole);
  post_json(sdk(), service_url(sdk(), "favor", path), body, {},
            [this, answer, held](const Value& status, const Value& reply) {
              if (!use<SessionScope>().release(held)) return;
              const Value code = reply["code"];
              if (status == kHttpOk && (code == 0 || code == kServiceSuccess)) {
                answer(true, reply["data"]["list"]);
              } else if (status == kHttpOk) {
                answer(false, code, reply["message"].or_if_nil(""));
              } else {
                answer(false, code.or_if_nil(status), reply["message"].or_if_nil(""));
              }
            });
}

void Favor::describe(Exports& exports) {
  exports.function("init", &Favor::init);
  exports.function("get_favors_by_ids", &Favor::get_favors_by_ids);
  exports.function("get_topn_favors", &Favor::get_topn_favors);
}

Value player_to_cache_entity(const Value& player) {
  return map(
      {{"player_info", player}, {"player_id", player["player_id"]}, {"update_time", player["update_time"]}});
}

Value cache_entity_to_player(const Value& entity) {
  const Value player = entity["player_info"];
  if (player.is_map()) player.set("player_id", entity["player_id"]);
  return player;
}

}  // namespace vuvodez
