// Friend ids per relation type, and the friend lists of the service and of the player directory.
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friend_jf.h"
#include "vuvodez/friend/friend_loads.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#friend";

Value code_of(const Value& status, const Value& reply) { return reply["code"].or_if_nil(status); }
Value message_of(const Value& reply) { return reply["message"].or_if_nil(""); }

Value with_keys(const Value& body, const Value& extra) {
  if (extra.is_map()) {
    for (const auto& [key, value] : extra.entries()) body.put(key, value);
  }
  return body;
}

void send_list_failure(FriendJf& jf, std::string_view method, const Value& code, const Value& message) {
  jf.send(FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL,
          map({{"method", method}, {"code", code}, {"msg", message}}));
}

}  // namespace

void Friends::get_friend_id_list_v2(const Value& rtype, const Value& ext, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_id_list_v2", LOG_LEVEL::HIGH);
  const Callback answer = log.answering(kTag, "get_friend_id_list_v2", LOG_LEVEL::HIGH, std::move(cb));
  const std::string type = relation_of(rtype);
  if (already_get_friend_id_list_data_.count(type) > 0) {
    answer(true, use<FriendCache>().get_all_friend_ids(type));
    return;
  }
  real_get_friend_id_list(type, ext, [this, answer](const Value& ok, const Value& ids, const Value& message) {
    if (!ok.truthy()) {
      send_list_failure(use<FriendJf>(), "get_friend_id_list_v2", ids, message);
      answer(false, ids, message);
      return;
    }
    answer(true, ids);
  });
}

void Friends::real_get_friend_id_list(const std::string& rtype, const Value& ext, Callback cb) {
  // Each caller gets a list of its own.
  Callback waiter = [cb](const Value& ok, const Value& ids, const Value& message) {
    cb(ok, ok.truthy() ? deep_copy(ids) : ids, message);
  };
  std::shared_ptr<IdLoad>& current = id_loads_[rtype];
  if (current && current->joinable()) {
    current->waiters.add(std::move(waiter));
    return;
  }
  current = std::make_shared<IdLoad>(sending_generation());
  current->waiters.add(std::move(waiter));
  const std::shared_ptr<IdLoad> load = current;
  friend_post(
      "get_friend_id_list", with_keys(map({{"rtype", rtype}}), ext),
      [this, rtype, load](const Value& status, const Value& reply, const Generation::Mark& sent_in) {
        const auto in_map = id_loads_.find(rtype);
        const bool is_current_load = in_map != id_loads_.end() && in_map->second == load;
        if (is_current_load) id_loads_.erase(in_map);
        if (status != kHttpOk) {
          load->waiters.answer({false, code_of(status, reply), message_of(reply)});
          return;
        }
        // A reply for an earlier role answers its own callers and leaves the cache alone.
        if (!sent_in.is_current()) {
          load->waiters.answer({true, reply["friend_id_list"].is_table() ? reply["friend_id_list"] : list()});
          return;
        }
        FriendCache& cache = use<FriendCache>();
        cache.clear_friend_ids(rtype);
        cache.add_friend_ids(reply["friend_id_list"], rtype);
        cache.merge_wait_operation_where([this](std::string_view type) {
          const auto loading = id_loads_.find(type);
          return loading == id_loads_.end() || loading->second->waiters.empty();
        });
        already_get_friend_id_list_data_[rtype] = true;
        load->waiters.answer({true, cache.get_all_friend_ids(rtype)});
      });
}

bool Friends::is_process_get_friend_id_list(const Value& rtype) const {
  const auto load = id_loads_.find(relation_of(rtype));
  return load != id_loads_.end() && load->second && load->second->joinable();
}

void Friends::get_friend_info_list_v2(const Value& player_id_list, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_info_list_v2", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_friend_info_list_v2", LOG_LEVEL::LOW, std::move(cb));
  use<PlayerInfo>().get_player_infos(
      player_id_list, map({{"scene", OFFICIAL_SCENE::FRIEND}}),
      [this, answer](const Value& ok, const Value& profiles, const Value& message) {
        if (!ok.truthy()) send_list_failure(use<FriendJf>(), "get_friend_info_list_v2", profiles, message);
        if (ok.truthy()) {
          answer(true, profiles);
        } else {
          answer(false, profiles, message);
        }
      });
}

void Friends::get_my_friend_info_list_v2(const Value& rtype, const Value& params, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_my_friend_info_list_v2", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_my_friend_info_list_v2", LOG_LEVEL::LOW, cb);
  const Value body = with_keys(map({{"rtype", rtype}}), params);
  relation_of(body["rtype"]);  // The reply files the list under it: a type with no text is refused now.
  use<PlayerInfoScene>().get_scene_info(OFFICIAL_SCENE::FRIEND, [this, body, cb, answer](const Value& ok) {
    if (!ok.truthy()) {
      cb(false, FRIEND_ERROR_CODES::CODE_FRIEND_SCENE_FETCH_FAIL, "friend scene data fetch fail");
      return;
    }
    friend_post(
        "get_friend_info_list", body,
        [this, body, cb, answer](const Value& status, const Value& reply, const Generation::Mark& sent_in) {
          if (status != kHttpOk) {
            const Value code = code_of(status, reply);
            const Value message = message_of(reply);
            // The statistic follows the callback and comes before the answer record.
            use<FriendLogUtil>().answering(
                kTag, "get_my_friend_info_list_v2", LOG_LEVEL::LOW, cb, [this, code, message](Args) {
                  send_list_failure(use<FriendJf>(), "get_my_friend_info_list_v2", code, message);
                })(false, code, message);
            return;
          }
          PlayerInfoCache& cache = use<PlayerInfoCache>();
          Value answered = list();
          Value ids = list();
          for (const Value& record : reply["friend_info_list"].items()) {
            const Value id = record["player_id"];
            if (!has_id_text(id)) continue;
            cache.add_player_info_unsafe(id, record, PlayerInfoCache::kSourceHttp, OFFICIAL_SCENE::FRIEND);
            const Value view = cache.get_player_info(id, OFFICIAL_SCENE::FRIEND);
            if (!view.is_nil()) answered.push(view);
            if (!id.is_nil()) ids.push(id);
          }
          if (sent_in.is_current()) {
            FriendCache& friends = use<FriendCache>();
            friends.clear_friend_ids(body["rtype"]);
            friends.add_friend_ids(ids, body["rtype"]);
          }
          answer(true, answered);
        });
  });
}

void Friends::get_friend_list_v2(const Value& rtype, const Value& params, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_list_v2", LOG_LEVEL::HIGH);
  const Callback answer = log.answering(kTag, "get_friend_list_v2", LOG_LEVEL::HIGH, std::move(cb));
  const Value body = with_keys(map({{"rtype", rtype}}), params);
  relation_of(body["rtype"]);  // The reply files the list under it: a type with no text is refused now.
  friend_post("get_friend_list", body,
              [this, body, answer](const Value& status, const Value& reply, const Generation::Mark& sent_in) {
                if (status != kHttpOk) {
                  const Value code = code_of(status, reply);
                  send_list_failure(use<FriendJf>(), "get_friend_list_v2", code, message_of(reply));
                  answer(false, code, message_of(reply));
                  return;
                }
                const Value friends = reply["friend_list"].is_table() ? reply["friend_list"] : list();
                if (sent_in.is_current()) {
                  Value ids = list();
                  for (const Value& record : friends.items()) {
                    if (!record["user_id"].is_nil()) ids.push(record["user_id"]);
                  }
                  FriendCache& cache = use<FriendCache>();
                  cache.clear_friend_ids(body["rtype"]);
                  cache.add_friend_ids(ids, body["rtype"]);
                }
                answer(true, friends);
              });
}

}  // namespace vuvodez
