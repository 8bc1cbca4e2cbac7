// The role's friends on outside channels, filled with account or customer-service information.
#include <algorithm>
#include <memory>
#include <utility>

#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friend_jf.h"
#include "vuvodez/friend/friend_loads.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#friend";

Value user_ids_of(const Value& records) {
  Value ids = list();
  for (const Value& record : records.items()) ids.push(record["user_id"]);
  return ids;
}

// True for FB and Customer, the two names for which channel_id_key gives a key.
bool is_cached_channel(std::string_view channel) { return !channel_id_key(channel).empty(); }

}  // namespace

// Cached and fetched lists both pass through `fill`, so the caller gets the same kind of answer
// from either: (true, friends) or (false, code, message).
void Friends::get_channel_friends(const Value& channel, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_channel_friends", LOG_LEVEL::HIGH);
  const std::string name = id_text(channel, "channel");
  const Callback answer = log.answering(kTag, "get_channel_friends", LOG_LEVEL::LOW, std::move(cb));
  // The name is noted before anything is fetched, so a channel whose request fails is in the list
  // too. The search keeps each name in it once.
  if (std::find(all_friend_channels_.begin(), all_friend_channels_.end(), name) ==
      all_friend_channels_.end()) {
    all_friend_channels_.push_back(name);
  }
  // Captures by value, because for a fetched list it runs after this method has returned.
  const Callback fill = [this, name, answer](const Value& friends) {
    fill_channel_friend_infos(
        name, friends, [this, answer](const Value& ok, const Value& result, const Value& message) {
          if (!ok.truthy()) {
            use<FriendJf>().send(
                FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL,
                map({{"method", "get_channel_friends"}, {"code", result}, {"msg", message}}));
            answer(false, result, message);
            return;
          }
          answer(true, result);
        });
  };
  // Only the listed channels keep their friends; any other is fetched each time.
  const Value cached = is_cached_channel(name) ? use<FriendCache>().get_channel_friends(name) : Value();
  // An empty list still counts as cached: a channel stored with no friends is answered without a
  // request. Nil, from an unlisted or never stored channel, leads to the fetch below.
  if (cached.is_list()) {
    use<ApiLog>().info(log.header(), kTag, "has_channel_friends_cache", "get_channel_friends",
                       map({{"channel", name}, {"cache_user_ids", user_ids_of(cached)}}));
    // The cache hands out copies, so the fields that `fill` writes into these records do not reach
    // the stored ones.
    fill(cached);
    return;
  }
  real_get_channel_friends(
      name, fill, [this, answer](const Value& ok, const Value& code, const Value& message) {
        use<FriendJf>().send(FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL,
                             map({{"method", "get_channel_friends"}, {"code", code}, {"msg", message}}));
        answer(false, code, message);
      });
}

// Shares one request per channel. Two calls for "FB" while the first is in flight make one post
// and two pairs of waiters, and the reply calls one callback of each pair.
void Friends::real_get_channel_friends(const std::string& channel, Callback on_success, Callback on_failure) {
  ApiLog& log = use<ApiLog>();
  log.info(use<FriendLogUtil>().header(), kTag, "real_http_get", "get_channel_friends",
           map({{"channel", channel}}));
  // A reference to the map's slot, which is created empty on first use. Assigning to it further
  // down therefore registers the new fetch, or replaces one that can no longer be joined.
  std::shared_ptr<ChannelFetch>& current = channel_fetches_[channel];
  if (current && current->joinable()) {
    current->waiters.emplace_back(std::move(on_success), std::move(on_failure));
    return;
  }
  current = std::make_shared<ChannelFetch>(sending_generation());
  // The waiter goes in before the post, so that a reply handled inside friend_post would still
  // find it.
  current->waiters.emplace_back(std::move(on_success), std::move(on_failure));
  // The handler needs its own pointer: the map's entry may be erased or replaced before the reply
  // comes, and this copy keeps the fetch and its waiters alive.
  const std::shared_ptr<ChannelFetch> fetch = current;
  friend_post(
      "get_channel_friend_list", map({{"channel", channel}}),
      [this, channel, fetch](const Value& status, const Value& reply, const Generation::Mark& sent_in) {
        // The slot may by now hold a newer fetch for the same channel, so it is erased only when
        // it is still this one. This comes before the waiters are called: one that asks again must
        // not join a fetch that has already been answered.
        const auto in_map = channel_fetches_.find(channel);
        if (in_map != channel_fetches_.end() && in_map->second == fetch) channel_fetches_.erase(in_map);
        // Taken out of the fetch first, so nothing a callback does can change the list during the
        // loops below.
        const auto waiters = std::move(fetch->waiters);
        fetch->waiters.clear();
        ApiLog& log = use<ApiLog>();
        const Value& header = use<FriendLogUtil>().header();
        if (status != kHttpOk) {
          // The service's own code wins over the HTTP status. A 500 whose reply has no code and no
          // message fails with 500 and "".
          const Value code = reply["code"].or_if_nil(status);
          const Value message = reply["message"].or_if_nil("");
          log.warn(header, kTag, "real_http_get_fail", map({{"code", code}, {"msg", message}}));
          for (const auto& [succ, fail] : waiters) fail(false, code, message);
          return;
        }
        // A reply without a usable user_list is a success with no friends, not a failure.
        const Value users = reply["user_list"].is_table() ? reply["user_list"] : list();
        // A reply for an earlier role answers its own callers and is not kept.
        if (sent_in.is_current()) use<FriendCache>().add_channel_friends(channel, users);
        // Each caller gets its own copy because fill_channel_friend_infos writes into the records;
        // with a shared list one caller's changes would show in another's. The cache is filled
        // before this loop, so a callback that asks again for a listed channel can be answered
        // from it.
        for (const auto& [succ, fail] : waiters) succ(deep_copy(users));
        log.info(header, kTag, "real_http_get_succ", "get_channel_friends",
                 map({{"channel_friend_ids", user_ids_of(users)}}));
      });
}

// Writes into the records of `user_list` itself, so pass a list that nobody else relies on. When
// at least one record has an id, the answer is rebuilt from `by_id` and leaves out the records
// without one.
void Friends::fill_channel_friend_infos(const std::string& channel, const Value& user_list, Callback cb) {
  Value by_id = map();
  Value ids = list();
  for (const Value& record : user_list.items()) {
    const Value id = record["user_id"];
    if (id.is_nil() || !record.is_map()) continue;
    record.set("account_id", id);
    const std::string key = to_text(id);
    // A repeated id is asked for once and its last record wins: records A and B, both with user_id
    // 7, give ids [7] and by_id {"7": B}.
    if (!by_id.has(key)) ids.push(id);
    by_id.set(key, record);
  }
  // With no id there is nobody to look up, so the list goes back as it came.
  if (ids.empty()) {
    cb(true, user_list);
    return;
  }
  // Called only after the lookup has succeeded. `by_id` holds the same records that the callbacks
  // write to, so the list built here includes the added information.
  const auto indexed = [by_id] {
    Value friends = list();
    for (const auto& [id, record] : by_id.entries()) friends.push(record);
    return friends;
  };
  PlayerInfo& players = use<PlayerInfo>();
  if (channel == CHANNELS::CUSTOMER) {
    players.get_customer_infos(
        ids, [this, by_id, indexed, cb](const Value& ok, const Value& records, const Value& message) {
          if (!ok.truthy()) {
            cb(false, records, message);
            return;
          }
          for (const Value& record : records.items()) {
            // A customer record that matches no friend gives no map here and is skipped. A match
            // has its whole channel_ext_info replaced.
            const Value friend_record = by_id[to_text(record["account_id"])];
            if (friend_record.is_map()) friend_record.set("channel_ext_info", record["account_info"]);
          }
          // Subscribers hear of the customer records before the caller gets the friends, and hear
          // nothing when there are none.
          if (!records.empty()) use<Topics>().publish(topic::account_chat::OPEN, records);
          cb(true, indexed());
        });
    return;
  }
  players.get_filled_player_account_infos(
      ids, map(), [by_id, indexed, cb](const Value& ok, const Value& infos, const Value& message) {
        if (!ok.truthy()) {
          cb(false, infos, message);
          return;
        }
        // Runs over the friends, not over the answer, so each friend's account_info is set to
        // whatever the lookup holds for its id.
        for (const auto& [id, record] : by_id.entries()) record.set("account_info", infos.get(id));
        cb(true, indexed());
      });
}

// Yields only success or failure, no friends; get_channel_friends is the call that reads the list.
void Friends::refresh_channel_friends(const Value& channel, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "refresh_channel_friends", LOG_LEVEL::LOW);
  const std::string name = id_text(channel, "channel");
  if (std::find(all_friend_channels_.begin(), all_friend_channels_.end(), name) ==
      all_friend_channels_.end()) {
    all_friend_channels_.push_back(name);
  }
  // The limit itself still counts: an outcome recorded at 100 is reused up to and including 100 +
  // kRefreshReuseSeconds.
  if (refresh_channel_friends_cache_ &&
      sdk().wall_time() <= refresh_channel_friends_cache_->time + kRefreshReuseSeconds) {
    const Callback answer = log.answering(kTag, "refresh_channel_friends", LOG_LEVEL::HIGH, std::move(cb));
    const RefreshRecord& last = *refresh_channel_friends_cache_;
    if (last.is_succ) {
      answer(true);
    } else {
      // A recorded failure is repeated as well, so retrying within the window sends nothing. A
      // missing code becomes -1.
      answer(false, last.error_code.or_if_nil(-1), last.error_msg.or_if_nil(""));
    }
    return;
  }
  const Callback answer = log.answering(kTag, "refresh_channel_friends", LOG_LEVEL::LOW, std::move(cb));
  real_refresh_channel_friends(name, [this, answer](const Value& ok, const Value& code,
                                                    const Value& message) {
    if (!ok.truthy()) {
      use<FriendJf>().send(FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL,
                           map({{"method", "refresh_channel_friends"}, {"code", code}, {"msg", message}}));
      answer(false, code, message);
      return;
    }
    answer(true);
  });
}

// Joins a refresh in flight for the same channel in the way real_get_channel_friends does, but
// with one callback per caller for both outcomes.
void Friends::real_refresh_channel_friends(const std::string& channel, Callback cb) {
  std::shared_ptr<ChannelRefresh>& current = channel_refreshes_[channel];
  if (current && current->joinable()) {
    // An empty callback is replaced by one that does nothing, so the list holds only callbacks
    // that can be called.
    current->waiters.add(cb ? std::move(cb) : Callback([] {}));
    return;
  }
  current = std::make_shared<ChannelRefresh>(sending_generation());
  current->waiters.add(cb ? std::move(cb) : Callback([] {}));
  const std::shared_ptr<ChannelRefresh> refresh = current;
  friend_post(
      "refresh_channel_friend_list", map({{"channel", channel}}),
      [this, channel, refresh](const Value& status, const Value& reply, const Generation::Mark& sent_in) {
        // As with a fetch, only this refresh's own entry is removed, and before its waiters run.
        const auto in_map = channel_refreshes_.find(channel);
        if (in_map != channel_refreshes_.end() && in_map->second == refresh) channel_refreshes_.erase(in_map);
        const bool ok = status == kHttpOk;
        const Value code = reply["code"].or_if_nil(status);
        const Value message = reply["message"].or_if_nil("");
        // The outcome for an earlier role is not recorded, though its waiters are still answered.
        // Recording comes first, so a waiter that refreshes again at once finds this outcome.
        if (sent_in.is_current()) {
          refresh_channel_friends_cache_ = ok ? RefreshRecord{sdk().wall_time(), true, {}, {}}
                                              : RefreshRecord{sdk().wall_time(), false, code, message};
        }
        if (ok) {
          refresh->waiters.answer({true});
        } else {
          refresh->waiters.answer({false, code, message});
        }
      });
}

// Requests in flight are forgotten only when the player goes offline. Clearing the maps does not
// silence them: the fetch and refresh handlers hold their own pointers and still answer. To cut
// the callers off, answer_cut_off has to run first, since it finds them through these maps.
void Friends::clear_local_variables(bool is_player_offline) {
  refresh_channel_friends_cache_.reset();
  all_friend_channels_.clear();
  already_get_friend_id_list_data_.clear();
  if (!is_player_offline) return;
  id_loads_.clear();
  channel_fetches_.clear();
  channel_refreshes_.clear();
}

// The late replies of these requests find nobody to answer, and a queued one that goes out for the next
// role answers nobody either: each caller hears of the cut-off once.
void Friends::answer_cut_off(std::string_view message) {
  // Behind a shared pointer so that the lambda below, whose captures are const, can still empty
  // the lists.
  auto cut_off = std::make_shared<std::vector<Waiters>>();
  for (auto& [type, load] : id_loads_) cut_off->push_back(std::exchange(load->waiters, {}));
  for (auto& [channel, fetch] : channel_fetches_) {
    Waiters& failures = cut_off->emplace_back();
    // Only the failure half of each pair is kept; the success callbacks go with the clear below.
    for (auto& [on_success, on_failure] : fetch->waiters) failures.add(std::move(on_failure));
    fetch->waiters.clear();
  }
  for (auto& [channel, refresh] : channel_refreshes_) cut_off->push_back(std::exchange(refresh->waiters, {}));
  // There is one entry per registered request, even one without waiters, so empty means that
  // nothing was in flight.
  if (cut_off->empty()) return;
  // The callbacks run on the next tick, not inside the caller's own work. The message is copied
  // into a string because the view may not last until then.
  use<HostCalls>().at_next_tick([cut_off, message = std::string(message)] {
    for (Waiters& waiters : *cut_off)
      waiters.answer({false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_NOT_INIT, message});
  });
}

}  // namespace vuvodez
