// Player profiles by scene: the cache first, the rest from the user-information service in batches.
#include <memory>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "player#player_info";
constexpr std::string_view kStatType = "chat_err_get_player_infos_fail";
// The most ids in one request: 450 missing ids go out as 200, 200 and 50.
constexpr size_t kBatchSize = 200;
constexpr int64_t kStrictLifetimeMinutes = 30;
constexpr int64_t kLogSection = 5;
// The code answered when a reply has a good HTTP status but no body, where no code of the service
// exists.
constexpr int kNilBody = -1;

// Writes a missing value as the text "null", so that the statistics show the field was nil.
Value or_null(const Value& value) { return value.is_nil() ? Value("null") : value; }

}  // namespace

// What one lookup asks of the cache. `strict_cache` does not bypass it: entries are still used,
// but only within kStrictLifetimeMinutes.
struct PlayerInfo::ProfileQuery {
  std::string scene;
  bool strict_cache = false;
};

// The state of one lookup across its batches. The callbacks share it by pointer, which keeps it
// alive until the last reply has been handled.
struct PlayerInfo::BatchFetch {
  ProfileQuery query;
  std::string scene_hash;
  Value missing;
  // Index of the first id in `missing` that has not been sent yet.
  size_t next = 0;
  // Raw profiles from all batches so far; they reach the cache only in end_batches.
  Value gathered = list();
  Value scene_info;
  // Answered profiles under their id as text: cache hits first, then the fetched ones.
  Value found = map();
  Callback done;
  // Profiles are fetched with the role's token: what comes after the role has left is not cached, and the
  // caller, answered when the role left, hears nothing more.
  SessionScope::Mark scope;
  // The handle from hold_cut_off, which finish releases before it answers.
  int64_t held = 0;
};

void PlayerInfo::get_player_infos(const Value& player_ids, const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "<<<<<<<<<<<< get_player_infos >>>>>>>>>>", LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  // The answered profiles are logged after the callback and before the answer record.
  const Callback answer =
      log.answering(kTag, "get_player_infos", LOG_LEVEL::LOW, settled.cb, [this](Args results) {
        if (results.size() > 1 && results[0].truthy())
          log_profiles("log_player_infos", "chat_log_player_infos", results[1]);
      });
  const Value scene =
      settled.options["scene"].has_text() ? settled.options["scene"] : OFFICIAL_SCENE::DEFAULT;
  // Written back so that the options name the scene really used, also when the caller gave none or
  // an empty one.
  settled.options.set("scene", scene);
  // Only an explicit `use_cache` of false asks for the strict lifetime; a missing option keeps the
  // normal one.
  const ProfileQuery query{scene.text(), settled.options["use_cache"].is_false()};
  const bool as_map = settled.options["playerid_to_info"].is_true();
  fetch_profiles(player_ids, query,
                 [player_ids, as_map, answer](const Value& ok, const Value& found, const Value& message) {
                   if (!ok.truthy()) {
                     answer(false, found, message);
                     return;
                   }
                   Value profiles = found;
                   if (!as_map) {
                     profiles = list();
                     // Walking the asked ids restores their order and leaves out those without a
                     // profile, so positions need not match the input. Asking for [7, 9, 7] with 9
                     // unknown gives the profile of 7 twice, though it was looked up once.
                     for (const Value& id : player_ids.items()) {
                       const Value profile = found[to_text(id)];
                       if (!profile.is_nil()) profiles.push(profile);
                     }
                   }
                   answer(true, profiles);
                 });
}

void PlayerInfo::fetch_profiles(const Value& player_ids, const ProfileQuery& query, Callback done) {
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  auto fetch = std::make_shared<BatchFetch>();
  fetch->query = query;
  fetch->missing = list();
  fetch->done = std::move(done);
  Value seen = map();
  for (const Value& id : player_ids.items()) {
    if (!has_id_text(id)) continue;
    // Ids are compared as text, so the number 7 and the text "7" count as one player.
    const std::string key = to_text(id);
    if (seen.has(key)) continue;
    seen.set(key, true);
    const Value hit = query.strict_cache
                          ? cache.get_player_info_with_expire(id, kStrictLifetimeMinutes, query.scene)
                          : cache.get_player_info(id, query.scene);
    if (hit.is_nil()) {
      fetch->missing.push(id);
    } else {
      fetch->found.set(key, hit);
    }
  }
  use<Log>().plain("get player, uncache player ids: ", fetch->missing.size(), " ", fetch->missing);
  // With nothing to fetch, the caller is answered before this method returns, without a scope or a
  // request.
  if (fetch->missing.empty()) {
    fetch->done(true, fetch->found);
    return;
  }
  SessionScope& scopes = use<SessionScope>();
  fetch->scope = scopes.mark();
  // Registered before the first request, so that a role leaving at any later point still gets the
  // caller an answer.
  fetch->held = scopes.hold_cut_off("get_player_infos", fetch->done, SessionScope::Bound::kRole);
  // The scene comes first because its hash goes into every batch request. If its definition cannot
  // be had, the lookup fails without asking for profiles.
  use<PlayerInfoScene>().get_scene_info(query.scene, [this, fetch](const Value& ok, const Value& code,
                                                                   const Value& message) {
    if (!use<SessionScope>().lasts(fetch->scope, SessionScope::Bound::kRole)) return;
    if (!ok.truthy()) {
      finish(fetch, {false, code, message});
      return;
    }
    // An empty scene borrows the hash of "default", while the request still sends the scene id as
    // given.
    const std::string_view hashed = fetch->query.scene.empty() ? OFFICIAL_SCENE::DEFAULT : fetch->query.scene;
    fetch->scene_hash = to_text(use<PlayerInfoScene>().get_scene_md5(hashed));
    fetch_batch(fetch);
  });
}

// Sends one batch and moves `next` past it; on_batch calls this again after a good reply, so
// batches run one after another. With 450 missing ids `next` goes 200, 400, 450.
void PlayerInfo::fetch_batch(const std::shared_ptr<BatchFetch>& fetch) {
  const Value batch = list();
  while (fetch->next < fetch->missing.size() && batch.size() < kBatchSize) {
    batch.push(fetch->missing.at(fetch->next++));
  }
  const Value body =
      map({{"player_id_list", batch}, {"scene_id", fetch->query.scene}, {"scene_hash", fetch->scene_hash}});
  const std::string url = service_url(sdk(), "user-info", "/player_api/get_player_info_list");
  use<ApiLog>().debug(use<PlayerLogUtil>().header(), kTag, "https_get_player_infos_req",
                      "https_get_player_infos", map({{"url", url}, {"body", body}}));
  // The batch travels with the callback so that on_batch can compare the reply with what was asked
  // and name the ids in the statistics.
  post_json(sdk(), url, body, {.quiet = true}, [this, fetch, batch](const Value& status, const Value& reply) {
    on_batch(fetch, batch, status, reply);
  });
}

void PlayerInfo::on_batch(const std::shared_ptr<BatchFetch>& fetch, const Value& batch, const Value& status,
                          const Value& body) {
  // Tested on each reply, since the role may leave between two batches. Nothing is cached or
  // answered then.
  if (!use<SessionScope>().lasts(fetch->scope, SessionScope::Bound::kRole)) return;
  Stat& stat = use<Stat>();
  ApiLog& log = use<ApiLog>();
  const Value& header = use<PlayerLogUtil>().header();
  const auto warn = [&](const Value& code, const Value& message) {
    log.warn(header, kTag, "https_get_player_infos_resp_fail", map({{"code", code}, {"msg", message}}));
  };
  // A batch that the service refuses fails first, then is written down, then counted.
  const auto fail = [&](std::string_view name, const Value& params, const Value& code, const Value& message) {
    end_batches(fetch, true, code, message);
    warn(code, message);
    stat.stat_error_with_limit(kTag, name, name, kStatType, params);
  };
  if (status != kHttpOk) {
    // An HTTP error is counted, answered, and only then written down.
    stat.stat_error_with_limit(kTag, "get_player_infos_fail_on_http_error",
                               "get_player_infos_fail_on_http_error", kStatType,
                               map({{"player_id_list", batch}, {"status", or_null(status)}}));
    end_batches(fetch, true, status, "");
    warn(status, "");
    return;
  }
  if (is_nil_body(body)) {
    fail("get_player_infos_fail_on_body_nil", map({{"player_id_list", batch}}), kNilBody, "http nil body");
    return;
  }
  // Success is 0 for this request, unlike the 200 of the scene request.
  if (body["code"] != 0) {
    fail("get_player_infos_fail_on_server_error",
         map({{"player_id_list", batch}, {"code", or_null(body["code"])}, {"msg", or_null(body["message"])}}),
         body["code"], body["message"]);
    return;
  }
  // A player list of another kind counts as empty. The batch still succeeds, and the short count
  // below records it.
  const Value profiles = body["player_list"].is_list() ? body["player_list"] : list();
  for (const Value& profile : profiles.items()) fetch->gathered.push(profile);
  // The latest batch that brings a definition wins; it is applied once, at the end.
  if (body["scene_info"].is_map()) fetch->scene_info = body["scene_info"];
  log_profiles("https_get_player_infos_resp_succ", "https_get_player_infos", profiles);
  // Fewer profiles than ids is counted but does not fail the batch. The ids without a profile are
  // missing from the answer.
  if (profiles.size() < batch.size()) {
    Value received = list();
    for (const Value& profile : profiles.items()) received.push(profile["player_id"]);
    stat.stat_error_with_limit(kTag, "get_player_infos_fail_on_count_less",
                               "get_player_infos_fail_on_count_less", kStatType,
                               map({{"player_id_list", batch}, {"resp_player_list", received}}));
  }
  if (fetch->next < fetch->missing.size()) {
    fetch_batch(fetch);
    return;
  }
  end_batches(fetch, false, {}, {});
}

// Both outcomes end here. If the second batch of 450 ids fails, the profiles of the first are
// answered as a success and the last 50 ids are not requested.
void PlayerInfo::end_batches(const std::shared_ptr<BatchFetch>& fetch, bool failed, const Value& code,
                             const Value& message) {
  // A later batch that fails still answers what the earlier ones brought.
  if (failed && fetch->gathered.empty()) {
    // Cache hits do not rescue the lookup: when no batch brought a profile, the failure is
    // answered without them.
    finish(fetch, {false, code, message.or_if_nil("")});
    return;
  }
  PlayerInfoScene& scenes = use<PlayerInfoScene>();
  const Value schema = fetch->scene_info["params"]["player_info"];
  // Applied before the profiles are stored, because the lookups below cut each entry to the scene
  // and should do so by the new definition. Without one in the reply, the known definition stays.
  if (schema.is_map()) {
    scenes.set_scene_info(fetch->query.scene, PlayerInfoScene::transform_to_scene_info(schema),
                          schema["selected_all"], fetch->scene_info["hash"]);
  }
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  for (const Value& profile : fetch->gathered.items()) {
    const Value id = profile["player_id"];
    if (id.is_nil() || !has_id_text(id) || !profile.is_map()) continue;
    // The cache keeps this very record instead of a copy, so it must not be changed after this
    // line.
    cache.add_player_info_unsafe(id, profile, PlayerInfoCache::kSourceHttp, fetch->query.scene);
    // Read back rather than answered directly, so fetched profiles have the same cut as cache hits
    // and a newer cached record takes precedence. A nil here leaves the player out.
    const Value stored = cache.get_player_info(id, fetch->query.scene);
    if (!stored.is_nil()) fetch->found.set(to_text(id), stored);
  }
  finish(fetch, {true, fetch->found});
}

void PlayerInfo::finish(const std::shared_ptr<BatchFetch>& fetch, Values answer) {
  // The answer goes out only if the hold is still there to release; this keeps a caller that was
  // already cut off from being answered twice.
  if (use<SessionScope>().release(fetch->held)) fetch->done.apply(answer);
}

void PlayerInfo::log_profiles(std::string_view action, std::string_view type, const Value& profiles) {
  // Tested before the loop, so that no short records are built while debug logging is off.
  if (!use<Log>().passes(LogLevel::kDebug, kTag)) return;
  Value reduced = list();
  for (const Value& profile : profiles.items()) reduced.push(RoleLogHeader::simple_player_info(profile));
  ApiLog& log = use<ApiLog>();
  for (const Value& section : ApiLog::list_by_section(reduced, kLogSection).items()) {
    log.debug(use<PlayerLogUtil>().header(), kTag, action, type, section);
  }
}

void PlayerInfo::get_player_info(const Value& player_id, const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_player_info", LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  const Callback answer = log.answering(kTag, "get_player_info", LOG_LEVEL::LOW, settled.cb);
  // A lookup of one id runs the whole list path, cache and batches included, and unwraps the first
  // profile at the end.
  get_player_infos(list({player_id}), settled.options,
                   [answer](const Value& ok, const Value& profiles, const Value& message) {
                     if (ok.truthy()) {
                       answer(true, profiles.at(0));
                     } else {
                       // On failure `profiles` carries the code.
                       answer(false, profiles, message);
                     }
                   });
}

void PlayerInfo::get_player_infos_at(std::string_view scene, std::string_view name, const Value& player_ids,
                                     const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, name, LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  // Set after the options are settled, so the fixed scene replaces one the caller may have given.
  settled.options.set("scene", scene);
  get_player_infos(player_ids, settled.options, log.answering(kTag, name, LOG_LEVEL::LOW, settled.cb));
}

void PlayerInfo::get_player_info_at(std::string_view scene, std::string_view name, const Value& player_id,
                                    const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, name, LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  settled.options.set("scene", scene);
  get_player_info(player_id, settled.options, log.answering(kTag, name, LOG_LEVEL::LOW, settled.cb));
}

// Attaches profiles to the caller's own items: `player_id` and `player_info` are written into the
// tables passed in, not into copies.
void PlayerInfo::get_user_list_player_info(const Value& items, const Value& options, Callback cb) {
  PlayerLogUtil& log = use<PlayerLogUtil>();
  log.call(kTag, "get_user_list_player_info", LOG_LEVEL::LOW);
  const Settled settled = settle_options(options, std::move(cb));
  const Callback answer = log.answering(kTag, "get_user_list_player_info", LOG_LEVEL::LOW, settled.cb);
  Value by_user = map();
  Value ids = list();
  for (const Value& item : items.items()) {
    // Items without a user id are skipped and do not come back in the answer.
    if (!item.is_map() || item["user_id"].is_nil()) continue;
    item.set("player_id", item["user_id"]);
    // One item is kept per user: of two items with the same user id, the later one is answered.
    by_user.set(to_text(item["user_id"]), item);
    ids.push(item["user_id"]);
  }
  get_player_infos(ids, settled.options,
                   [answer, by_user](const Value& ok, const Value& profiles, const Value& message) {
                     if (!ok.truthy()) {
                       answer(false, profiles, message);
                       return;
                     }
                     for (const Value& profile : profiles.items()) {
                       const Value item = by_user[to_text(profile["player_id"])];
                       // A user without a profile keeps the item as it is, without `player_info`,
                       // and is still answered.
                       if (item.is_map()) item.set("player_info", profile);
                     }
                     Value recorded = list();
                     // The order is that of the map's entries, which need not be the order of the
                     // input.
                     for (const auto& [id, item] : by_user.entries()) recorded.push(item);
                     answer(true, recorded);
                   });
}

void PlayerInfo::describe_fixed_scenes(Exports& exports) {
  struct Fixed {
    std::string_view name, scene;
    bool is_list;
  };
  // Each row gives an exported name, its scene, and whether it takes a list of ids or a single id.
  // A new fixed scene needs only a new row.
  static constexpr Fixed kFixed[] = {
      {"get_player_infos_default_scene", OFFICIAL_SCENE::DEFAULT, true},
      {"get_player_infos_chat_scene", OFFICIAL_SCENE::CHAT, true},
      {"get_player_infos_bbs_scene", OFFICIAL_SCENE::BBS, true},
      {"get_player_infos_friend_scene", OFFICIAL_SCENE::FRIEND, true},
      {"get_player_info_default_scene", OFFICIAL_SCENE::DEFAULT, false},
      {"get_player_info_chat_scene", OFFICIAL_SCENE::CHAT, false},
      {"get_player_info_bbs_scene", OFFICIAL_SCENE::BBS, false},
      {"get_player_info_friend_scene", OFFICIAL_SCENE::FRIEND, false},
  };
  for (const Fixed& fixed : kFixed) {
    // The row is captured by value; its views point at literals and constants, so they stay valid
    // for as long as the export does.
    exports.function(fixed.name, [this, fixed](const Value& ids, const Value& options, const Value& cb) {
      if (fixed.is_list) {
        get_player_infos_at(fixed.scene, fixed.name, ids, options, cb.callback());
      } else {
        get_player_info_at(fixed.scene, fixed.name, ids, options, cb.callback());
      }
    });
  }
}

}  // namespace vuvodez
