// Applications, friend removal, the black list, follows and friend groups.
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cursor.h"
#include "vuvodez/friend/friend_jf.h"
#include "vuvodez/friend/friend_operation.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"
#include "vuvodez/player/player_requests.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {
namespace {

using Operation = Friends::Operation;
using Success = Operation::Success;
using StatOrder = Operation::StatOrder;

constexpr std::string_view kTag = "friend#friend";
constexpr std::string_view kHigh = LOG_LEVEL::HIGH;

constexpr Operation kAddFriendApply{"add_friend_apply_v2",
                                    "add_friend_apply",
                                    Success::kNothing,
                                    {},
                                    FRIEND_JF_ACTION::ADD_FRIEND_FAIL,
                                    StatOrder::kAfterAnswer,
                                    false,
                                    kHigh,
                                    kHigh};
constexpr Operation kAcceptFriendApply{"accept_friend_apply_v2",
                                       "accept_friend_apply",
                                       Success::kNothing,
                                       {},
                                       FRIEND_JF_ACTION::ACCEPT_FRIEND_APPLY_FAIL,
                                       StatOrder::kAfterAnswer,
                                       true,
                                       kHigh,
                                       kHigh};
constexpr Operation kAcceptFriendApplyBatch{"accept_friend_apply_batch_v2",
                                            "accept_friend_apply_batch",
                                            Success::kBodyOrEmpty,
                                            {},
                                            FRIEND_JF_ACTION::ACCEPT_FRIEND_APPLY_FAIL,
                                            StatOrder::kAfterAnswer,
                                            true,
                                            kHigh,
                                            kHigh};
constexpr Operation kRefuseFriendApply{"refuse_friend_apply_v2", "refuse_friend_apply"};
constexpr Operation kRefuseFriendApplyBatch{"refuse_friend_apply_batch_v2", "refuse_friend_apply_batch"};
constexpr Operation kDelFriendApply{"del_friend_apply_v2", "del_friend_apply"};
constexpr Operation kDelFriend{"del_friend_v2", "del_friend"};
constexpr Operation kAddFriendBlack{"add_friend_black",
                                    "add_friend_black",
                                    Success::kNothing,
                                    {},
                                    FRIEND_JF_ACTION::ADD_BLACK_FAIL,
                                    StatOrder::kBeforeAnswer,
                                    false,
                                    LOG_LEVEL::LOW,
                                    kHigh};
constexpr Operation kDelFriendBlack{"del_friend_black",
                                    "del_friend_black",
                                    Success::kNothing,
                                    {},
                                    FRIEND_JF_ACTION::DEL_BLACK_FAIL,
                                    StatOrder::kBeforeAnswer,
                                    false,
                                    LOG_LEVEL::LOW,
                                    kHigh};
constexpr Operation kAddFollow{"add_follow_v2", "add_follow", Success::kField, "follow_info"};
constexpr Operation kDelFollow{"del_follow_v2", "del_follow"};
constexpr Operation kGetFollowExt{"get_follow_ext", "get_follow_ext", Success::kField, "follow_ext"};
constexpr Operation kGetFollowIdList{"get_follow_id_list_v2", "get_follow_id_list", Success::kField,
                                     "user_id_list"};
constexpr Operation kAddFriendGroup{"add_friend_group_v2", "add_friend_group", Success::kField,
                                    "friend_group"};
constexpr Operation kDelFriendGroup{"del_friend_group", "del_friend_group"};
constexpr Operation kGetFriendGroup{"get_friend_group_v2", "get_friend_group", Success::kField,
                                    "friend_group_list"};
constexpr Operation kAddFriendGroupMember{"add_friend_group_member_v2", "add_friend_group_member"};
constexpr Operation kDelFriendGroupMember{"del_friend_group_member", "del_friend_group_member"};
constexpr Operation kUpdateFriendGroupInfo{"update_friend_group_info", "update_friend_group_info",
                                           Success::kBodyOrEmpty};
constexpr Operation kGetNewFriendList{"get_new_friend_list", "get_new_friend_list", Success::kField,
                                      "friend_list"};

// The application states as numbers, in order; others are dropped. All three when absent.
Value state_filter(const Value& state) {
  if (state.is_nil()) return list({0, 1, 2});
  Value numbers = list();
  for (const Value& item : state.items()) {
    const Value number = to_number(item);
    if (!number.is_nil()) numbers.push(number);
  }
  return numbers;
}

Value body_with(const Value& body, const Value& ext) {
  if (ext.is_map()) {
    for (const auto& [key, value] : ext.entries()) body.put(key, value);
  }
  return body;
}

Value code_of(const Value& status, const Value& reply) { return reply["code"].or_if_nil(status); }
Value message_of(const Value& reply) { return reply["message"].or_if_nil(""); }

}  // namespace

void Friends::request(const Operation& operation, const Value& body, const Value& ext, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, operation.name, operation.call_level);
  const Callback answer = log.answering(kTag, operation.name, operation.answer_level, std::move(cb));
  const Operation* op = &operation;
  friend_post(op->kind, body_with(body, ext),
              [this, op, answer](const Value& status, const Value& reply, const Generation::Mark&) {
                if (status == kHttpOk) {
                  if (op->success == Success::kField) {
                    answer(true, reply[op->field]);
                  } else if (op->success == Success::kBodyOrEmpty) {
                    answer(true, reply.is_map() ? reply : map());
                  } else {
                    answer(true);
                  }
                  return;
                }
                const Value code = code_of(status, reply);
                const Value message = message_of(reply);
                const auto send_stat = [&] {
                  if (op->stat_order == StatOrder::kNone) return;
                  const Value params = map({{"code", code}, {"msg", message}});
                  if (op->stat_method) params.set("method", op->name);
                  use<FriendJf>().send(op->stat, params);
                };
                if (op->stat_order == StatOrder::kBeforeAnswer) send_stat();
                answer(false, code, message);
                if (op->stat_order == StatOrder::kAfterAnswer) send_stat();
              });
}

void Friends::add_friend_apply_v2(const Value& player_id, const Value& apply_content, const Value& rtype,
                                  const Value& ext, Callback cb) {
  request(kAddFriendApply, map({{"player_id", player_id}, {"content", apply_content}, {"rtype", rtype}}), ext,
          std::move(cb));
}

void Friends::accept_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext,
                                     Callback cb) {
  request(kAcceptFriendApply, map({{"player_id", player_id}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::accept_friend_apply_batch_v2(const Value& player_ids, const Value& rtype, const Value& ext,
                                           Callback cb) {
  request(kAcceptFriendApplyBatch, map({{"player_ids", player_ids}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::refuse_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext,
                                     Callback cb) {
  request(kRefuseFriendApply, map({{"player_id", player_id}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::refuse_friend_apply_batch_v2(const Value& player_ids, const Value& rtype, const Value& ext,
                                           Callback cb) {
  request(kRefuseFriendApplyBatch, map({{"player_ids", player_ids}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::del_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext, Callback cb) {
  request(kDelFriendApply, map({{"player_id", player_id}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::del_friend_v2(const Value& friend_player_id, const Value& rtype, const Value& ext,
                            Callback cb) {
  request(kDelFriend, map({{"friend_player_id", friend_player_id}, {"rtype", rtype}}), ext, std::move(cb));
}

void Friends::get_friend_apply_list(const Value& state, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_apply_list", LOG_LEVEL::LOW);
  FriendSimpleCursor(*this, "get_friend_apply_list", "friend_apply_list", state_filter(state))
      .load_all(log.answering(kTag, "get_friend_apply_list", LOG_LEVEL::LOW, std::move(cb)),
                OFFICIAL_SCENE::FRIEND_APPLY);
}

void Friends::get_friend_to_apply_list(const Value& state, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_to_apply_list", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_friend_to_apply_list", LOG_LEVEL::LOW, std::move(cb));
  FriendSimpleCursor(*this, "get_friend_to_apply_list", "friend_apply_list", state_filter(state))
      .load_all(
          [this, answer](const Value& ok, const Value& items, const Value& message) {
            if (!ok.truthy()) {
              answer(false, items, message);
              return;
            }
            fill_target_players(items, answer);
          },
          OFFICIAL_SCENE::FRIEND_APPLY);
}

void Friends::get_new_friend_apply_list(const Value& params, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_new_friend_apply_list", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_new_friend_apply_list", LOG_LEVEL::LOW, cb);
  const Callback failed = log.answering(kTag, "get_new_friend_apply_list", LOG_LEVEL::HIGH, cb);
  friend_post("get_new_friend_apply_list", params.is_map() ? params : map(),
              [this, answer, failed](const Value& status, const Value& reply, const Generation::Mark&) {
                if (status != kHttpOk) {
                  failed(false, code_of(status, reply), message_of(reply));
                  return;
                }
                const Value items =
                    reply["friend_apply_list"].is_table() ? reply["friend_apply_list"] : list();
                fill_target_players(items, answer);
              });
}

void Friends::fill_player_infos(const Value& items, std::string_view scene, Callback cb) {
  if (uses_v1()) {
    cb(true);
    return;
  }
  Value by_user = map();
  Value ids = list();
  for (const Value& item : items.items()) {
    const Value id = item["user_id"];
    if (id.is_nil()) continue;
    const std::string key = to_text(id);
    if (!by_user.has(key)) {
      by_user.set(key, list());
      ids.push(id);
    }
    by_user[key].push(item);
  }
  use<PlayerInfo>().get_player_infos(ids, map({{"playerid_to_info", true}, {"scene", scene}}),
                                     [cb, by_user](const Value& ok, const Value& profiles) {
                                       if (!ok.truthy()) {
                                         cb(false);
                                         return;
                                       }
                                       for (const auto& [id, profile] : profiles.entries()) {
                                         for (const Value& item : by_user[to_text(id)].items()) {
                                           const Value copy = deep_copy(profile);
                                           item.set("player", copy);
                                           item.set("player_info", copy["player_info"]);
                                         }
                                       }
                                       cb(true);
                                     });
}

void Friends::fill_target_players(const Value& items, Callback cb) {
  Value ids = list();
  for (const Value& item : items.items()) {
    if (!item["target_id"].is_nil()) ids.push(item["target_id"]);
  }
  if (ids.empty()) {
    cb(true, items);
    return;
  }
  use<PlayerInfo>().get_player_infos(
      ids, map({{"playerid_to_info", true}, {"scene", scene_or_friend(OFFICIAL_SCENE::FRIEND_APPLY)}}),
      [cb, items](const Value& ok, const Value& profiles, const Value& message) {
        if (!ok.truthy()) {
          cb(false, profiles, message);
          return;
        }
        for (const Value& item : items.items()) {
          if (!item["target_id"].is_nil()) item.set("target_player", profiles[to_text(item["target_id"])]);
        }
        cb(true, items);
      });
}

void Friends::add_friend_black(const Value& player_id, Callback cb) {
  request(kAddFriendBlack, map({{"player_id", player_id}}), {}, std::move(cb));
}

void Friends::del_friend_black(const Value& player_id, Callback cb) {
  request(kDelFriendBlack, map({{"player_id", player_id}}), {}, std::move(cb));
}

void Friends::get_friend_black_list(Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_black_list", LOG_LEVEL::LOW);
  FriendSimpleCursor(*this, "get_friend_black_list", "friend_black_list")
      .load_all(log.answering(kTag, "get_friend_black_list", LOG_LEVEL::LOW, std::move(cb)),
                OFFICIAL_SCENE::BLACK_LIST);
}

void Friends::add_follow_v2(const Value& player_id, const Value& follow_type, const Value& ext, Callback cb) {
  request(kAddFollow, map({{"follow_user_id", player_id}, {"follow_type", follow_type}}), ext, std::move(cb));
}

void Friends::del_follow_v2(const Value& player_id, const Value& follow_type, const Value& ext, Callback cb) {
  request(kDelFollow, map({{"follow_user_id", player_id}, {"follow_type", follow_type}}), ext, std::move(cb));
}

void Friends::get_follow_ext(Callback cb) { request(kGetFollowExt, map(), {}, std::move(cb)); }

void Friends::get_follow_id_list_v2(const Value& player_id, const Value& follow_type, const Value& ext,
                                    Callback cb) {
  request(kGetFollowIdList, map({{"user_id", player_id}, {"follow_type", follow_type}}), ext, std::move(cb));
}

void Friends::fill_follow_list(const Value& reply, bool whole_body, Callback cb) {
  const Value items = reply["follow_list"];
  if (!items.is_table()) {
    cb(false, -1, "obj_list is nil");
    return;
  }
  Value ids = list();
  for (const Value& item : items.items()) {
    if (!item["follow_user_id"].is_nil()) ids.push(item["follow_user_id"]);
  }
  use<PlayerInfo>().get_player_infos(
      ids, map({{"scene", scene_or_friend(OFFICIAL_SCENE::FOLLOW)}}),
      [cb, reply, items, whole_body](const Value& ok, const Value& profiles, const Value& message) {
        if (!ok.truthy()) {
          cb(false, profiles, message);
          return;
        }
        Value by_id = map();
        for (const Value& profile : profiles.items()) by_id.set(to_text(profile["player_id"]), profile);
        for (const Value& item : items.items()) {
          if (!item["follow_user_id"].is_nil()) {
            item.set("player_detail_info", by_id[to_text(item["follow_user_id"])]);
          }
        }
        cb(true, whole_body ? reply : items);
      });
}

// A follow list of the service, filled with the players' records: the list alone, or the whole reply.
void Friends::follow_query(std::string_view name, std::string_view kind, const Value& body, bool whole_body,
                           Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, name, LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, name, LOG_LEVEL::LOW, std::move(cb));
  friend_post(kind, body,
              [this, whole_body, answer](const Value& status, const Value& reply, const Generation::Mark&) {
                if (status != kHttpOk) {
                  answer(false, code_of(status, reply), message_of(reply));
                  return;
                }
                fill_follow_list(reply, whole_body, answer);
              });
}

void Friends::get_follow_list_v2(const Value& player_id, const Value& follow_type, const Value& ext,
                                 Callback cb) {
  follow_query("get_follow_list_v2", "get_follow_list",
               body_with(map({{"user_id", player_id}, {"follow_type", follow_type}}), ext), false,
               std::move(cb));
}

void Friends::get_followed_list_v2(const Value& last_index_time, const Value& follow_type, const Value& ext,
                                   Callback cb) {
  follow_query("get_followed_list_v2", "get_followed_list",
               body_with(map({{"last_index_time", last_index_time}, {"follow_type", follow_type}}), ext),
               true, std::move(cb));
}

void Friends::get_new_followed_list_v2(const Value& last_index_time, const Value& follow_type,
                                       const Value& ext, Callback cb) {
  follow_query("get_new_followed_list_v2", "get_new_followed_list",
               body_with(map({{"last_index_time", last_index_time}, {"follow_type", follow_type}}), ext),
               true, std::move(cb));
}

void Friends::add_friend_group_v2(const Value& group_name, const Value& members, const Value& group_ext,
                                  const Value& rtype, const Value& ext, Callback cb) {
  const Value body = map({{"name", group_name}, {"ext", group_ext}, {"rtype", rtype}});
  if (members.is_table() && !members.empty()) body.set("friend_player_id_list", members);
  request(kAddFriendGroup, body, ext, std::move(cb));
}

void Friends::del_friend_group(const Value& group_id, Callback cb) {
  request(kDelFriendGroup, map({{"group_id", group_id}}), {}, std::move(cb));
}

void Friends::get_friend_group_v2(const Value& rtype, const Value& ext, Callback cb) {
  request(kGetFriendGroup, map({{"rtype", rtype}}), ext, std::move(cb));
}

void Friends::add_friend_group_member_v2(const Value& friend_player_id_list, const Value& group_id,
                                         const Value& rtype, const Value& ext, Callback cb) {
  request(kAddFriendGroupMember,
          map({{"friend_player_id_list", friend_player_id_list}, {"group_id", group_id}, {"rtype", rtype}}),
          ext, std::move(cb));
}

void Friends::del_friend_group_member(const Value& group_id, const Value& friend_player_id, Callback cb) {
  request(kDelFriendGroupMember, map({{"group_id", group_id}, {"friend_player_id", friend_player_id}}), {},
          std::move(cb));
}

void Friends::get_friend_group_member(const Value& group_id, Callback cb) {
  FriendLogUtil& log = use<FriendLogUtil>();
  log.call(kTag, "get_friend_group_member", LOG_LEVEL::LOW);
  const Callback answer = log.answering(kTag, "get_friend_group_member", LOG_LEVEL::LOW, std::move(cb));
  friend_post("get_friend_group_member", map({{"group_id", group_id}}),
              [this, answer](const Value& status, const Value& reply, const Generation::Mark&) {
                if (status != kHttpOk) {
                  answer(false, code_of(status, reply), message_of(reply));
                  return;
                }
                const Value members = reply["friend_list"].is_table() ? reply["friend_list"] : list();
                Value ids = list();
                for (const Value& member : members.items()) {
                  if (!member["user_id"].is_nil()) ids.push(member["user_id"]);
                }
                use<PlayerInfo>().get_player_infos(
                    ids, map({{"playerid_to_info", true}, {"scene", OFFICIAL_SCENE::FRIEND}}),
                    [answer, members](const Value& ok, const Value& profiles) {
                      if (!ok.truthy()) {
                        answer(false, -1, "get player info fail");
                        return;
                      }
                      for (const Value& member : members.items()) {
                        // A member without an id has no record, whatever id text "nil" may name.
                        const Value id = member["user_id"];
                        const Value profile = id.is_nil() ? Value() : profiles[to_text(id)];
                        if (!profile.is_nil()) member.set("player", profile);
                      }
                      answer(true, members);
                    });
              });
}

void Friends::update_friend_group_info(const Value& group_infos, Callback cb) {
  request(kUpdateFriendGroupInfo, map({{"update_list", group_infos}}), {}, std::move(cb));
}

void Friends::get_new_friend_list(const Value& params, Callback cb) {
  request(kGetNewFriendList, params.is_map() ? params : map(), {}, std::move(cb));
}

}  // namespace vuvodez
