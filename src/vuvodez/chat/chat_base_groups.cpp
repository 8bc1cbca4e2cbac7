// The chat base's group, voice and player-information wrappers.
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_base";
constexpr std::string_view kChatScene = "chat";

bool only_for_role_chat(std::string_view destination, const Callback& cb) {
  if (destination == DESTINATION::PLAYER) return true;
  cb(false, CHAT_ERROR_CODES::CODE_GROUPS_ONLY_SUPPOT_PLATER_CHAT, "groups only support player chat");
  return false;
}

}  // namespace

// --- Groups ---

void ChatBase::get_my_groups(std::string_view destination, Callback cb) {
  if (only_for_role_chat(destination, cb)) cb(true, use<ChatCache>().get_all_groups());
}

void ChatBase::get_group(std::string_view destination, const Value& group_id, Callback cb) {
  if (only_for_role_chat(destination, cb)) cb(true, use<ChatCache>().get_group(group_id));
}

void ChatBase::create_group(const Value& members, const Value& invite_msg, const Value& group_name,
                            Callback cb) {
  use<ChatServer>().create_group(members, invite_msg, group_name, answer(cb, "create_group", "group_id"));
}

void ChatBase::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id,
                                Callback cb) {
  use<ChatServer>().add_group_member(adds, invite_msg, group_id, answer(cb, "add_group_member", "group_id"));
}

void ChatBase::reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                                      Callback cb, const Value& inviter_user_id) {
  use<ChatServer>().reply_add_group_member(reply_msg, is_agree, group_id,
                                           answer(cb, "reply_add_group_member", "group_id"), inviter_user_id);
}

void ChatBase::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                                   Callback cb) {
  use<ChatServer>().remove_group_member(removes, remove_msg, group_id,
                                        answer(cb, "remove_group_member", "group_id"));
}

void ChatBase::update_group(const Value& info, const Value& group_id, Callback cb) {
  require(!info.is_nil(), "info is nil!");
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().update_group(info, group_id, answer(cb, "update_group", "group_id"));
}

void ChatBase::delete_group(const Value& group_id, Callback cb) {
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().delete_group(group_id, answer(cb, "delete_group", "group_id"));
}

void ChatBase::exit_group(const Value& group_id, Callback cb) {
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().exit_group(group_id, answer(cb, "exit_group", "group_id"));
}

void ChatBase::get_group_be_invited_history(Callback cb) {
  use<ChatServer>().get_group_be_invited_history([this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_group_be_invited_history")) return;
    const Value history = reply["be_invited_history"].is_table() ? reply["be_invited_history"] : list();
    const Value ids = list();
    for (const Value& entry : history.items()) {
      const Value id = entry["inviter"]["user_id"];
      if (!id.is_nil()) ids.push(id);
    }
    if (ids.empty()) return void(cb(true, history));
    use<PlayerInfo>().get_player_infos(
        ids, map({{"scene", kChatScene}, {"playerid_to_info", true}}),
        Callback([history, cb](bool ok, const Value& by_id) {
          if (!ok) return void(cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG));
          for (const Value& entry : history.items()) {
            const Value id = entry["inviter"]["user_id"];
            const Value found = id.is_nil() ? Value() : by_id.get(id);
            if (!found.is_table()) continue;
            found.set("user_id", id);
            entry.set("inviter", found);
          }
          cb(true, history);
        }));
  });
}

// --- Voice channels ---

void ChatBase::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  require(static_cast<bool>(cb), "cb is nil!");
  use<ChatServer>().get_agora_channel_token(group_id, versions, [this, cb](const Value& reply) {
    if (!check_ret_fail(cb, reply, "get_agora_channel_token")) return void(cb(true, reply));
    use<ApiLog>().call_api_async_callback(use<ChatLogUtil>().header(), kTag, "get_agora_channel_token", "low",
                                          {}, cb);
  });
}

void ChatBase::set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute,
                                        const Value& voice_user_id, const Value& channel_info, Callback cb) {
  use<ChatServer>().set_voice_channel_status(group_id, status, mute, voice_user_id, channel_info,
                                             answer(cb, "set_voice_channel_status"));
}

void ChatBase::set_voice_channel_mode(const Value& group_id, const Value& mode, Callback cb) {
  use<ChatServer>().set_voice_channel_mode(group_id, mode, answer(cb, "set_voice_channel_mode"));
}

void ChatBase::manage_voice_channel_status(const Value& group_id, const Value& operations, Callback cb) {
  ApiLog& log = use<ApiLog>();
  log.call_api(use<ChatLogUtil>().header(), kTag, "manage_voice_channel_status", "low");
  // The failure is counted whether or not the caller listens.
  const Callback answer_caller([this, cb](Args results) {
    cb.apply(results);
    use<ApiLog>().call_api_async_callback(use<ChatLogUtil>().header(), kTag, "manage_voice_channel_status",
                                          "low", {}, cb);
  });
  use<ChatServer>().manage_voice_channel_status(group_id, operations,
                                                answer(answer_caller, "manage_voice_channel_status"));
}

// --- Ignore settings ---

Value ChatBase::get_ignore_data() const { return use<ChatCache>().get_ignore_data(); }

// --- Player information ---

namespace {

void require_player_ids(const Value& player_ids) { require(player_ids.is_list(), "player_id is wrong!"); }

void require_player_id(const Value& player_id) {
  require(!player_id.is_nil() && !(player_id.is_text() && player_id.text().empty()), "player_id is empty!");
}

}  // namespace

void ChatBase::get_player_infos(const Value& player_ids, Callback cb) {
  require_player_ids(player_ids);
  use<PlayerInfo>().get_player_infos(player_ids, {}, std::move(cb));
}

void ChatBase::get_player_info(const Value& player_id, Callback cb) {
  require_player_id(player_id);
  use<PlayerInfo>().get_player_info(player_id, {}, std::move(cb));
}

namespace {

std::string_view scene_of(std::string_view name) {
  for (const std::string_view scene : {"default", "chat", "bbs", "friend"}) {
    if (name.ends_with(concat("_", scene, "_scene"))) return scene;
  }
  throw Error(concat("no scene in ", name));
}

}  // namespace

void ChatBase::get_player_infos_at(std::string_view name, const Value& player_ids, Callback cb) {
  require_player_ids(player_ids);
  use<PlayerInfo>().get_player_infos_at(scene_of(name), name, player_ids, map(), std::move(cb));
}

void ChatBase::get_player_info_at(std::string_view name, const Value& player_id, Callback cb) {
  require_player_id(player_id);
  use<PlayerInfo>().get_player_info_at(scene_of(name), name, player_id, map(), std::move(cb));
}

void ChatBase::player_search(const Value& search_data, const Value& options, Callback cb) {
  use<PlayerInfo>().player_search(search_data, options, std::move(cb));
}

void ChatBase::get_friend_with_latest_session_v2(std::string_view destination, const Value& rtype,
                                                 const Value& ext, Callback cb) {
  const Value kind = rtype.is_nil() || rtype == "" ? Value("friend") : rtype;
  const std::string target(destination);
  use<Friends>().get_friend_id_list_v2(
      kind, ext, Callback([this, cb, target](Args ids) {
        if (!ids[0].truthy()) return void(cb.apply(ids));
        const Value friend_ids = ids[1];
        use<Friends>().get_friend_info_list_v2(
            friend_ids, Callback([this, cb, target, friend_ids](Args profiles) {
              if (!profiles[0].truthy()) return void(cb.apply(profiles));
              const Value friends = map();
              // The profiles come in the order of the ids.
              for (size_t i = 0; i < profiles[1].size(); ++i) {
                const Value profile = profiles[1].at(i);
                if (!profile.is_map()) continue;
                profile.set("latest_session", map({{"unread", 0}, {"ts", 0}}));
                friends.put(to_text(profile["player_id"].or_else(friend_ids.at(i))), profile);
              }
              get_latest_session(target, Callback([this, cb, friends](Args sessions) {
                                   if (!sessions[0].truthy()) return void(cb.apply(sessions));
                                   for (const Value& session : sessions[1].items()) {
                                     const SessionTypeInfo kind =
                                         get_session_type(session["session_info"]["id"].text_or(""));
                                     const Value found = friends[kind.from];
                                     if (kind.type != TYPE_PERSONAL || !found.is_map()) continue;
                                     const Value last = session["last_msgs"].at(0);
                                     session.set("unread", session["session_info"]["unread"]);
                                     session.set("ts", last.is_nil() ? Value(sdk().wall_time()) : last["ts"]);
                                     found.set("latest_session", session);
                                   }
                                   cb(true, friends);
                                 }));
            }));
      }));
}

void ChatBase::get_friend_with_latest_session(Callback cb, std::string_view destination) {
  get_friend_with_latest_session_v2(destination, {}, {}, std::move(cb));
}

}  // namespace vuvodez
