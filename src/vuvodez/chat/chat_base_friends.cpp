// The friend, follow and channel-friend pushes of the chat base.
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// Turns friend, apply and channel-friend pushes into cache updates, then hands the entries on with
// profiles filled in. Friend adds, deletes and applies build a list of ids parallel to the entries
// and give both to `fill_players`; channel friends go through `fill_channel_friends`, where the
// entries themselves form the request. Adds and deletes change the friend cache before the profile
// request starts, so a failed request reports an error but leaves the cache changed.
// `route_channel_friend` chooses a channel handler for a push, while the deliver methods pass
// message lists to a destination's handlers.
constexpr std::string_view kTag = "chat#chat_base";

// The records of a push list; anything else from the server names no user and is left out.
Value records_of(const Value& entries) {
  const Value records = list();
  // A push without a usable list gives an empty one, which `fill_players` then answers with
  // success and no request.
  if (!entries.is_list()) return records;
  for (const Value& entry : entries.items()) {
    if (entry.is_map()) records.push(entry);
  }
  return records;
}

}  // namespace

// `ids` must run parallel to `entries`: the profile for `ids[i]` goes into entry i, so a caller
// that filters one list has to filter the other. The entries are filled in place and the same list
// is handed to `cb`. With no ids, `cb` runs before this method returns.
void ChatBase::fill_players(const Value& entries, const Value& ids, std::string_view fail_text, Callback cb) {
  if (ids.empty()) return void(cb(true, entries));
  // Copied because the callback holds the text, and the view's characters need not live until it
  // runs.
  const std::string failure(fail_text);
  use<PlayerInfo>().get_player_infos(
      ids, map({{"scene", "chat"}, {"playerid_to_info", true}}),
      Callback([entries, ids, failure, cb](bool ok, const Value& by_id) {
        if (!ok)
          return void(cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_PLAYER_INFO_GET_FAILED, failure));
        const std::string name = "player";
        for (size_t i = 0; i < entries.size(); ++i) {
          const Value entry = entries.at(i);
          // An id that the reply doesn't know gives nil here, which is still a success; the delete
          // handler relies on this to drop such entries.
          const Value profile = by_id.get(ids.at(i));
          if (entry.is_map()) {
            entry.set(name, profile);
          } else {
            // `put` counts positions from 1 while `at` counts from 0, so entry i = 0 is written at
            // position 1. An entry that isn't a map is replaced by a new one holding just the
            // profile.
            entries.put(static_cast<int64_t>(i + 1), map({{name, profile}}));
          }
        }
        cb(true, entries);
      }));
}

void ChatBase::process_player_friend_add(const Value& data, Callback cb) {
  const Value entries = records_of(data["user_list"]);
  Value ids = list();
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  Friends& friends = use<Friends>();
  FriendCache& friend_cache = use<FriendCache>();
  for (const Value& entry : entries.items()) {
    entry.set("player_id", entry["user_id"]);
    // The cached profile is dropped before `fill_players` asks for profiles, so the request can't
    // be met from the old record.
    if (has_id_text(entry["user_id"])) cache.remove_player_info(entry["user_id"]);
    // Pushed even when the id has no text, because skipping it would shift the later ids against
    // their entries.
    ids.push(entry["user_id"]);
    const Value rtype = relation_of(entry["rtype"]);
    // While the friend list of this relation is being fetched, the change is queued as a waiting
    // operation instead of being applied directly. The relation is read per entry, so one push can
    // do both.
    if (friends.is_process_get_friend_id_list(rtype)) {
      friend_cache.add_wait_operation("add", list({entry["user_id"]}), rtype);
    } else {
      friend_cache.add_friend_ids(list({entry["user_id"]}), rtype);
    }
  }
  fill_players(entries, ids, "friend add, get player infos fail", cb);
}

// Here `user_list` holds bare ids and one `rtype` covers the whole push, unlike an add, where each
// entry carries its own.
void ChatBase::process_player_friend_del(const Value& data, Callback cb) {
  const Value ids = data["user_list"].is_list() ? data["user_list"] : list();
  const Value rtype = relation_of(data["rtype"]);
  if (use<Friends>().is_process_get_friend_id_list(rtype)) {
    use<FriendCache>().add_wait_operation("del", ids, rtype);
  } else {
    use<FriendCache>().remove_friend_ids(ids, rtype);
  }
  const Value entries = list();
  // One entry per id keeps the two lists parallel. For ids [7, 8] where only 7 has a profile, two
  // entries are built and the callback gets one, with the `rtype` and the player 7.
  for (size_t i = 0; i < ids.size(); ++i) entries.push(map({{"rtype", data["rtype"]}}));
  // Only the players whose profile was found are reported.
  fill_players(entries, ids, "friend delete, get player info fail", Callback([cb](Args results) {
                 // A failure passes through unchanged, since its second result is a code and not a
                 // list.
                 if (!results[0].truthy()) return void(cb.apply(results));
                 const Value found = list();
                 for (const Value& entry : results[1].items()) {
                   if (!entry["player"].is_nil()) found.push(entry);
                 }
                 cb(true, found);
               }));
}

// An application changes neither the friend cache nor the player cache here; it is only given a
// `player_id` and a profile.
void ChatBase::process_friend_player_apply(const Value& data, Callback cb) {
  const Value entries = records_of(data["friend_apply_list"]);
  Value ids = list();
  for (const Value& entry : entries.items()) {
    entry.set("player_id", entry["user_id"]);
    ids.push(entry["user_id"]);
  }
  fill_players(entries, ids, "friend apply get player info fail!", cb);
}

void ChatBase::process_friend_player_info_change(const Value& data, Callback cb) {
  const Value merged = list();
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  for (const Value& entry : data["user_list"].items()) {
    // `player_id` wins over `user_id`; an entry with neither as usable text is skipped.
    const Value id = entry["player_id"].or_else(entry["user_id"]);
    if (!has_id_text(id)) continue;
    const Value record = cache.update_player_info(id, entry);
    if (record.is_table()) merged.push(record);
  }
  // All merged records travel in a single entry: two of them give one element whose
  // `player_info_list` has length 2. This answers before the method returns and never reports a
  // failure.
  cb(true, merged.empty() ? list() : list({map({{"player_info_list", merged}})}));
}

void ChatBase::fill_channel_friends(const Value& entries, std::string_view fail_text, Callback cb) {
  const std::string failure(fail_text);
  use<PlayerInfo>().get_user_list_account_info(
      entries, map({{"scene", "chat"}}), Callback([cb, failure](bool ok, const Value& filled) {
        if (!ok)
          return void(cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_PLAYER_INFO_GET_FAILED, failure));
        cb(true, filled);
      }));
}

void ChatBase::process_channel_friend_add(const Value& channel, const Value& data, Callback cb) {
  const Value entries = data["user_list"].is_list() ? data["user_list"] : list();
  for (const Value& entry : entries.items()) use<FriendCache>().add_channel_friend(channel, entry);
  fill_channel_friends(entries, "friend add, get account infos fail", Callback([this, cb](Args results) {
                         // The callbacks from `route_channel_friend` ignore failures, so on that
                         // path this record is what remains of a failed fill.
                         if (!results[0].truthy()) use<Log>().warn(kTag, results[2]);
                         cb.apply(results);
                       }));
}

void ChatBase::process_channel_friend_del(const Value& channel, const Value& data, Callback cb) {
  const Value entries = data["user_list"].is_list() ? data["user_list"] : list();
  for (const Value& entry : entries.items()) use<FriendCache>().remove_channel_friend(channel, entry);
  fill_channel_friends(entries, "friend delete, get account info fail", cb);
}

void ChatBase::process_friend_channel_info_change(const Value& channel, const Value& data, Callback cb) {
  const Value entries = data["user_list"].is_list() ? data["user_list"] : list();
  for (const Value& entry : entries.items()) use<FriendCache>().update_channel_friend(channel, entry);
  fill_channel_friends(entries, "channel friend info change, get account info fail", cb);
}

std::vector<std::string> ChatBase::method_pieces(std::string_view method) {
  std::vector<std::string> pieces = split(method, '/');
  // Dropping empty pieces makes "/chat//push/" and "chat/push" both give ["chat", "push"], so
  // callers can index pieces without regard to extra slashes.
  std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
  return pieces;
}

bool ChatBase::route_channel_friend(std::string_view destination, std::string_view api, std::string_view kind,
                                    const Value& data) {
  // The first entry's channel is used for the whole push, both for the cache changes and for the
  // handler name.
  const Value channel = data["user_list"].at(0)["channel"];
  // The destination and short name are copied into strings because the callback may outlive the
  // views passed in.
  const auto to_channel = [this, channel, where = std::string(destination)](std::string_view short_name) {
    return Callback(
        [this, channel, where, short_name = std::string(short_name)](bool ok, const Value& entries) {
          if (ok) callback_channel(where, channel, short_name, {entries});
        });
  };
  if (api == "friend_add" && kind == "channel") {
    process_channel_friend_add(channel, data, to_channel("friend_add"));
  } else if (api == "friend_del" && kind == "channel") {
    process_channel_friend_del(channel, data, to_channel("friend_del"));
  } else if (api == "friend_channel_info_change") {
    // `kind` plays no part in this case, and the handler's short name differs from the api name.
    process_friend_channel_info_change(channel, data, to_channel("friend_info_change"));
  } else {
    return false;
  }
  // True means that the push was recognised, not that it was delivered: a failed fill calls no
  // handler.
  return true;
}

void ChatBase::deliver_friend_msgs(std::string_view destination, const Value& messages) {
  const Value friends = process_friend_msgs(messages);
  // The array fixes the delivery order, so a push holding both kinds reports deletions before
  // additions. Empty lists cause no call.
  for (const auto& [list_name, name] :
       {std::pair{"friend_del_msgs", HANDLER_NAME::INFO_FRIEND_DEL},
        std::pair{"friend_add_msgs", HANDLER_NAME::INFO_FRIEND_ADD},
        std::pair{"friend_apply_msgs", HANDLER_NAME::INFO_FRIEND_APPLY},
        std::pair{"friend_info_change_msgs", HANDLER_NAME::INFO_FRIEND_INFO_CHANGE}}) {
    if (!friends[list_name].empty()) callback_destination(destination, name, {friends[list_name]});
  }
}

void ChatBase::deliver_info_bucket(std::string_view destination, std::string_view bucket,
                                   const Value& messages) {
  const std::string where(destination);
  if (bucket == "chat_group") {
    return fill_chat_group_invite_msgs(messages, Callback([this, where](bool, const Value& invitations) {
                                         callback_destination(where, HANDLER_NAME::INFO_GROUP_INVITED,
                                                              {invitations});
                                       }));
  }
  if (bucket == "friend") return deliver_friend_msgs(destination, messages);
  if (bucket == "group") {
    // Groups go out one call each, so three groups make three calls, whereas three messages in
    // "chat_msg" make one call with the list.
    for (const Value& group : messages.items())
      callback_destination(destination, HANDLER_NAME::INFO_UPDATE_GROUP, {group});
    return;
  }
  for (const auto& [name, handler] : {std::pair{"system_chat", HANDLER_NAME::INFO_SYSTEM_CHAT},
                                      std::pair{"system", HANDLER_NAME::INFO_SYSTEM_MSG},
                                      std::pair{"chat_msg", HANDLER_NAME::INFO_CHAT_MSG},
                                      std::pair{"personal_msg", HANDLER_NAME::INFO_PERSONAL_MSG},
                                      std::pair{"group_msg", HANDLER_NAME::INFO_GROUP_MSG},
                                      std::pair{"quarvel", HANDLER_NAME::INFO_QUARVEL_MSG}}) {
    // A bucket name that matches nothing ends the loop, and its messages are dropped without a
    // call.
    if (bucket == name) return callback_destination(destination, handler, {messages});
  }
}

}  // namespace vuvodez
