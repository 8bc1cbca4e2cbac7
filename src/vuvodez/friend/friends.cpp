/*
 * Sends friend requests as JSON POSTs once a role has entered, and folds HTTP status and service
 * code into one status for the callback. Until then requests wait in func_call_cache_. `load` sets
 * up the chat handler and the hourly refresh, `init` the role events; without `init` no role would
 * enter here. A role coming online starts the scene fetch, which leads through `enter_player` to
 * the replay of the queue. Role events advance roles_, so a Mark taken earlier shows that its work
 * belongs to a role that has gone.
 */
#include "vuvodez/friend/friends.h"

#include <algorithm>

#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friend_loads.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#friend";
constexpr int kSceneAttempts = 4;
// A reply of status 200 whose body names no code is no success.
constexpr int kNoCode = -1;
// What a request hears when the module is neither initialised nor in the chain that initialises it.
constexpr std::string_view kNotInitialised = "friend not init";
// What the callers of a joined request hear when the role it was made for is gone.
constexpr std::string_view kCutByLogout = "friend request cut off by logout";
constexpr std::string_view kCutByOffline = "friend request cut off by player offline";

struct Path {
  std::string_view kind, path;
  bool is_v2;
};

// The kind is the key that callers of `friend_post` pass, bridges included, so renaming one breaks
// them without a compile error. is_v2 must agree with the path beside it, since `url_of` looks at
// the flag and does not parse the path.
constexpr Path kPaths[] = {
    {"accept_friend_apply", "/friend/accept_friend_apply", false},
    {"accept_friend_apply_batch", "/friend/accept_friend_apply_batch", false},
    {"refuse_friend_apply", "/friend/refuse_friend_apply", false},
    {"refuse_friend_apply_batch", "/friend/refuse_friend_apply_batch", false},
    {"del_friend_apply", "/friend/del_friend_apply", false},
    {"del_friend", "/friend/del_friend", false},
    {"get_friend_id_list", "/friend/get_friend_id_list", false},
    {"add_friend_black", "/friend/add_friend_black", false},
    {"del_friend_black", "/friend/del_friend_black", false},
    {"add_follow", "/follow/add_follow", false},
    {"del_follow", "/follow/del_follow", false},
    {"get_follow_ext", "/follow/get_follow_ext", false},
    {"get_follow_id_list", "/follow/get_follow_id_list", false},
    {"get_follow_list", "/follow/get_follow_list", false},
    {"get_followed_list", "/follow/get_followed_list", false},
    {"get_new_followed_list", "/follow/get_new_followed_list", false},
    {"add_friend_group", "/friend/add_friend_group", false},
    {"del_friend_group", "/friend/del_friend_group", false},
    {"get_friend_group", "/friend/get_friend_group", false},
    {"add_friend_group_member", "/friend/add_friend_group_member", false},
    {"del_friend_group_member", "/friend/del_friend_group_member", false},
    {"update_friend_group_info", "/friend/update_friend_group_info", false},
    {"get_channel_friend_list", "/friend/channel/v1.0/get_friend_list", false},
    {"refresh_channel_friend_list", "/friend/channel/v1.0/refresh_friend_list", false},
    {"add_friend_apply", "/friend/v2.0/add_friend_apply", true},
    {"get_friend_apply_list", "/friend/v2.0/get_friend_apply_list", true},
    {"get_friend_to_apply_list", "/friend/v2.0/get_friend_to_apply_list", true},
    {"get_new_friend_apply_list", "/friend/v2.0/get_new_friend_apply_list", true},
    {"get_friend_info_list", "/friend/v2.0/get_friend_info_list", true},
    {"get_friend_list", "/friend/v2.0/get_friend_list", true},
    {"get_new_friend_list", "/friend/v2.0/get_new_friend_list", true},
    {"get_friend_black_list", "/friend/v2.0/get_friend_black_list", true},
    {"get_friend_group_member", "/friend/v2.0/get_friend_group_member", true},
};

constexpr std::string_view kSceneFetch[] = {OFFICIAL_SCENE::DEFAULT, OFFICIAL_SCENE::FRIEND,
                                            OFFICIAL_SCENE::FRIEND_APPLY, OFFICIAL_SCENE::BLACK_LIST,
                                            OFFICIAL_SCENE::FOLLOW};
// The scenes whose readiness is tracked. DEFAULT and FRIEND are fetched too but get no flag,
// because FRIEND is what `scene_or_friend` falls back to.
constexpr std::string_view kReadyScenes[] = {OFFICIAL_SCENE::FRIEND_APPLY, OFFICIAL_SCENE::BLACK_LIST,
                                             OFFICIAL_SCENE::FOLLOW};

}  // namespace

// Meant to run once per object: each call would start another timer chain beside the running one.
// The flags start as false, so lists use the friend scene until a fetch proves another one
// present.
void Friends::load() {
  for (const std::string_view scene : kReadyScenes) player_scene_ready_flag_[std::string(scene)] = false;
  use<Topics>().subscribe(topic::chat::UPDATE_STATE,
                          [this](const Value& state, const Value& result) { on_chat_state(state, result); });
  start_timer_60_minute();
}

void Friends::init() {
  use<FriendLogUtil>().call(kTag, "init", LOG_LEVEL::HIGH);
  // A repeated call is logged but must stop here, or the role handlers would be registered again
  // and run more than once per event.
  if (module_inited_) return;
  use<FriendCache>().init();
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::LOGIN, [this] { on_login(); });
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, [this] { on_player_online(); });
  // What the role started ends with it: at a logout (whose callers hear so), the role offline, or another
  // role. The first role ends no role's work: what waits for it is sent once it is online; the role offline
  // before any is set cuts that off too.
  SessionScope& scope = use<SessionScope>();
  scope.on_end(SessionScope::Bound::kAccount, [this] { on_role_gone(kCutByLogout); });
  scope.on_end(SessionScope::Bound::kRole, [this] {
    if (use<Gateway>().player_info()["player_id"].truthy()) on_role_gone(kCutByOffline);
  });
  topics.subscribe(topic::quarvel::PLAYER_OFFLINE, [this] { on_role_gone(kCutByOffline); });
  module_inited_ = true;
}

bool Friends::uses_v1() { return use<Config>().get_config("friend_use_v1").truthy(); }

std::string Friends::url_of(std::string_view kind) {
  // A kind with a version-2 path alone keeps it while version 1 is on: its callers know no other answer.
  const bool v1 = uses_v1();
  // The first row of the kind is taken whatever its version; a later one replaces it only if its
  // is_v2 fits the setting. With version 1 on, add_friend_apply still gets
  // /friend/v2.0/add_friend_apply, as its one row is a version-2 row. An unknown kind leaves this
  // null and yields an empty path.
  const Path* chosen = nullptr;
  for (const Path& path : kPaths) {
    if (path.kind != kind) continue;
    if (!chosen || (v1 ? !path.is_v2 : path.is_v2)) chosen = &path;
  }
  return service_url(sdk(), "friend", chosen ? chosen->path : "");
}

// The address is resolved now, not at replay, so a queued request keeps the version that was
// configured when it was made.
void Friends::friend_post(std::string_view kind, const Value& params, Reply cb) {
  post(url_of(kind), params, std::move(cb));
}

void Friends::post(const std::string& url, const Value& params, Reply cb) {
  if (!player_entered_) {
    if (const std::optional<std::string_view> missing = missing_component())
      return refuse_uninitialised(*missing, std::move(cb));
    func_call_cache_.push_back({url, params, std::move(cb)});
    return;
  }
  // Taken when the request leaves, not when the caller asked: a queued call passes here again
  // during the replay and so carries the mark of the role it is sent for.
  const Generation::Mark sent_in = roles_.mark();
  post_json(sdk(), url, params, {.timeout = kHttpTimeout},
            [cb, sent_in](const Value& status, const Value& body) {
              // A body that is no map becomes an empty one, so callbacks can index it without a
              // check of their own.
              const Value reply = body.is_map() ? body : map();
              if (status == kHttpOk) {
                const Value code = reply["code"];
                // With HTTP 200, service code 0 gives status 200, code 7 gives 7 and a missing
                // code gives -1. With HTTP 500 the branch below passes 500 on, whatever code the
                // body holds.
                cb(code == 0 ? Value(kHttpOk) : code.or_if_nil(kNoCode), reply, sent_in);
              } else {
                cb(status, reply, sent_in);
              }
            });
}

// Only the profile service brings a role online, and only `init` replays the queue once one is: without
// either a queued request would wait for ever. A module registered in the chain is initialised with it.
std::optional<std::string_view> Friends::missing_component() {
  if (!use<Profile>().is_initialised_or_chained()) return Profile::NOT_INITIALISED;
  if (!module_inited_ && !use<Init>().will_initialise("friend")) return kNotInitialised;
  return std::nullopt;
}

void Friends::refuse_uninitialised(std::string_view message, Reply cb) {
  use<ApiLog>().warn(use<FriendLogUtil>().header(), kTag, concat(message, ", so no request is sent"));
  const Generation::Mark role = roles_.mark();
  // Answering at the next tick keeps the callback from running inside the caller's own call. The
  // message is copied into a string because a view might not outlive the wait.
  use<HostCalls>().at_next_tick([cb = std::move(cb), role, message = std::string(message)] {
    const int64_t code = QUARVEL_ERROR_CODE::QUARVEL_ERROR_NOT_INIT;
    cb(code, map({{"code", code}, {"message", message}}), role);
  });
}

// A scene without a flag and one whose flag is false both give FRIEND. The result may be a view of
// the argument, so the caller's text must live as long as the result is used.
std::string_view Friends::scene_or_friend(std::string_view scene) const {
  const auto flag = player_scene_ready_flag_.find(scene);
  return flag != player_scene_ready_flag_.end() && flag->second ? scene : OFFICIAL_SCENE::FRIEND;
}

// Closes the gate without touching the queue: requests made between login and the end of the scene
// fetch wait for the new role.
void Friends::on_login() {
  roles_.advance();
  player_entered_ = false;
}

void Friends::on_role_gone(std::string_view message) {
  // Marks are ended and the gate is closed before callers are answered, so a request made in
  // response to the cut-off waits in the queue and does not go out for the role that has gone.
  roles_.advance();
  player_entered_ = false;
  use<FriendCache>().clear();
  answer_cut_off(message);
  clear_local_variables(true);
}

void Friends::on_player_online() {
  // A second online event ends the fetch begun by the first, so only the latest one reaches
  // `enter_player`.
  roles_.advance();
  fetch_scenes(1, roles_.mark());
}

void Friends::fetch_scenes(int attempt, const Generation::Mark& role) {
  Value ids = list();
  for (const std::string_view scene : kSceneFetch) ids.push(scene);
  use<PlayerInfoScene>().get_scene_infos(
      ids, [this, attempt, role](const Value& ok, const Value& trees, const Value& message) {
        // The end of an earlier role's fetch changes nothing.
        if (!role.is_current()) return;
        if (ok.truthy()) {
          for (const std::string_view scene : kReadyScenes) {
            // Flags are only ever raised here: a scene missing from the reply, or a failed fetch,
            // leaves its flag as it was.
            if (!trees[scene].is_nil()) player_scene_ready_flag_[std::string(scene)] = true;
          }
        } else if (attempt < kSceneAttempts) {
          // Retries follow at once with the same mark. Attempts 1 to 3 can lead to another; when
          // the fourth fails, the failure is recorded and the role enters all the same, so queued
          // requests are not held back by missing scenes.
          fetch_scenes(attempt + 1, role);
          return;
        } else {
          use<Stat>().stat_action_with_limit("friend", "get_scenes_fail_on_reach_max_retry_count",
                                             "get_scenes_fail_on_reach_max_retry_count", "friend_err",
                                             map({{"code", trees}, {"msg", message}}));
        }
        enter_player(role);
      });
}

void Friends::enter_player(const Generation::Mark& role) {
  // Set before INITED is published, so requests made by its subscribers are sent directly, ahead
  // of the queued ones.
  player_entered_ = true;
  use<FriendCache>().clear();
  clear_local_variables(false);
  use<Topics>().publish(topic::friends::INITED, true);
  // A subscriber may have ended the role meanwhile; the queue must then stay for the next role.
  // Stamping comes before the replay, so that joined requests hold their generation by the time a
  // reply can arrive.
  if (!role.is_current()) return;
  stamp_queued_requests();
  invoke_cache_func();
}

std::optional<Generation::Mark> Friends::sending_generation() const {
  if (!player_entered_) return std::nullopt;
  return roles_.mark();
}

void Friends::stamp_queued_requests() {
  const auto stamp = [this](auto& requests) {
    for (auto& [key, request] : requests) {
      // Requests that already went out keep their own mark; only those queued without one are
      // filled in.
      if (!request->role) request->role = roles_.mark();
    }
  };
  stamp(id_loads_);
  stamp(channel_fetches_);
  stamp(channel_refreshes_);
}

void Friends::invoke_cache_func() {
  // The queue is emptied before the loop because `post` appends to it again if the role goes while
  // it runs; appending to the vector being walked would invalidate the iteration.
  std::vector<FuncCall> queued = std::move(func_call_cache_);
  func_call_cache_.clear();
  for (FuncCall& call : queued) post(call.url, call.params, std::move(call.cb));
}

void Friends::on_chat_state(const Value& state, const Value& result) {
  if (state != "login_succ") return;
  // Dropping the loaded marks makes the next line ask the service again; for another destination,
  // ids already loaded may come from the cache.
  if (result["destination"] == "chat") already_get_friend_id_list_data_.clear();
  get_friend_id_list_v2({}, {}, [] {});
  Value channels = list();
  for (const std::string& channel : all_friend_channels_) channels.push(channel);
  use<ApiLog>().info(use<FriendLogUtil>().header(), kTag, "auto_get_channel_friends_on_socket_connect",
                     "friend_handle", map({{"all_friend_channels", channels}}));
  // A copy, so the loop stays valid if a call changes the member list.
  const std::vector<std::string> known = all_friend_channels_;
  for (const std::string& channel : known) {
    get_channel_friends(channel, [] {});
    refresh_channel_friends(channel, [] {});
  }
}

void Friends::start_timer_60_minute() {
  use<Timer>().once(kAutoRefreshGap, [this] {
    const std::vector<std::string> known = all_friend_channels_;
    for (const std::string& channel : known) {
      real_get_channel_friends(
          channel, [] {}, [] {});
      real_refresh_channel_friends(channel, [] {});
    }
    // The timer fires once, so it is armed again here, even when no channel is known. The next run
    // is counted from this point, 3600 seconds on.
    start_timer_60_minute();
  });
}

}  // namespace vuvodez
