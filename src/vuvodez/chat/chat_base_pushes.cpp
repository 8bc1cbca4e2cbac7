// How the chat base takes pushes apart before the chat interfaces deliver them.
#include <memory>

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"

namespace vuvodez {
namespace {

// The pinned message joins the group's pins, or replaces the last pin of the same message.
void update_pin(const Value& group, const Value& sticky, const Value& msg_id) {
  Value pins = group["sticky_data"];
  if (!pins.is_list()) {
    pins = list();
    group.set("sticky_data", pins);
  }
  const Value copy = deep_copy(sticky);
  copy.set("msg_id", msg_id);
  for (size_t i = pins.size(); i > 0; --i) {
    if (pins.at(i - 1)["msg_id"] == msg_id) return pins.put(static_cast<int64_t>(i), copy);
  }
  pins.push(copy);
}

// A group id of another kind from the server names no voice channel.
bool names_channel(const Value& id) { return id.is_text() || id.integer().has_value(); }

}  // namespace

void ChatBase::process_info_msg(const Value& messages, Callback cb) {
  const Value chat_msg = list(), personal_msg = list(), group_msg = list(), system_chat = list();
  const Value result = map({{"chat_group", list()},
                            {"friend", list()},
                            {"system", list()},
                            {"quarvel", list()},
                            {"group", list()}});
  ChatCache& cache = use<ChatCache>();
  for (const Value& message : messages.items()) {
    if (!message.is_table()) continue;
    const std::string session_id = message["session_id"].text_or("");
    const SessionTypeInfo kind = get_session_type(session_id);
    if (kind.type == TYPE_PERSONAL || kind.type == TYPE_GROUP) {
      chat_msg.push(message);
      (kind.type == TYPE_PERSONAL ? personal_msg : group_msg).push(message);
      message.set("is_ignore", cache.is_ignore_session(session_id));
      const Value sticky = message["sticky_data"];
      if (kind.type == TYPE_GROUP && sticky.is_table()) {
        const Value group = cache.get_group(session_id);
        if (!group.is_table()) continue;
        update_pin(group, sticky, message["msg_id"]);
        cache.update_group(group);
        result["group"].push(group);
      }
      continue;
    }
    std::string_view bucket = "system";
    if (kind.from == "chat_group") bucket = "chat_group";
    if (kind.from == "friend") bucket = "friend";
    if (kind.from == "quarvel") bucket = "quarvel";
    if (kind.from == "chat") {
      system_chat.push(message);
      continue;
    }
    result[bucket].push(message);
  }
  msgs_player_to_cache(chat_msg);

  // The system-chat fill first, then the chat fill; each success adds its lists.
  const auto add_chat_lists = [result, personal_msg, group_msg] {
    result.set("personal_msg", personal_msg);
    result.set("group_msg", group_msg);
  };
  const auto fill_chat = [this, result, chat_msg, add_chat_lists, cb](bool lists_added) {
    if (chat_msg.empty()) return void(cb(result));
    replace_msgs_user_info_before_cb(chat_msg, Callback([result, chat_msg, add_chat_lists, lists_added, cb] {
                                       if (!lists_added) add_chat_lists();
                                       result.set("chat_msg", chat_msg);
                                       cb(result);
                                     }),
                                     Callback([result, cb] { cb(result); }));
  };
  if (system_chat.empty()) {
    if (chat_msg.empty()) return void(cb(result));
    return fill_chat(false);
  }
  replace_msgs_user_info_before_cb(system_chat, Callback([result, system_chat, add_chat_lists, fill_chat] {
                                     result.set("system_chat", system_chat);
                                     add_chat_lists();
                                     fill_chat(true);
                                   }),
                                   Callback([fill_chat] { fill_chat(false); }));
}

Value ChatBase::process_friend_msgs(const Value& messages) {
  const Value dels = list(), adds = list(), applies = list(), changes = list();
  for (const Value& message : messages.items()) {
    const Value cmd = message["content"]["data"]["cmd"];
    const Value data = message["content"]["data"]["data"];
    if (cmd == "friend_del") {
      dels.push(map({{"player", data["player"]}, {"ts", message["ts"]}}));
    } else if (cmd == "friend_add") {
      const Value friend_record = data["friend"];
      adds.push(map({{"create_time", friend_record["create_time"]},
                     {"player", friend_record["player"]},
                     {"ts", message["ts"]}}));
    } else if (cmd == "friend_apply") {
      const Value apply = data["friend_apply"];
      applies.push(map({{"state", apply["state"]},
                        {"create_time", apply["create_time"]},
                        {"player", apply["player"]},
                        {"content", apply["content"]},
                        {"apply_id", apply["apply_id"]},
                        {"ts", message["ts"]}}));
    } else if (cmd == "friend_info_change") {
      changes.push(map({{"player_info_list", changed_players(data["player_info_list"])}}));
    }
  }
  return map({{"friend_del_msgs", dels},
              {"friend_add_msgs", adds},
              {"friend_apply_msgs", applies},
              {"friend_info_change_msgs", changes}});
}

Value ChatBase::changed_players(const Value& infos) {
  if (!infos.is_list()) return list();
  if (!infos.at(0)["player_info"].is_table()) return infos;  // The old form is taken as sent.
  const Value merged = list();
  for (const Value& entry : infos.items()) {
    if (!has_id_text(entry["player_id"])) continue;
    const Value record = use<PlayerInfoCache>().update_player_info(entry["player_id"], entry);
    if (!record.is_table()) continue;
    if (record["player_info"].is_map()) record["player_info"].set("player_id", entry["player_id"]);
    merged.push(record);
  }
  return merged;
}

void ChatBase::fill_chat_group_invite_msgs(const Value& messages, Callback cb, std::function<void()> then) {
  const Value invitations = list();
  Value ids = list();
  for (const Value& message : messages.items()) {
    if (message["content"]["type"] != "chat_group_invite") continue;
    const Value data = message["content"]["data"];
    if (!data.is_table()) continue;
    invitations.push(data);
    ids.push(data["inviter"]["user_id"]);
  }
  if (invitations.empty()) {
    if (then) then();
    return;
  }
  use<PlayerInfo>().get_player_infos(ids, map({{"scene", "chat"}, {"playerid_to_info", true}}),
                                     Callback([invitations, cb, then](bool ok, const Value& by_id) {
                                       const Value found = list();
                                       for (const Value& data : invitations.items()) {
                                         if (!ok) break;
                                         const Value id = data["inviter"]["user_id"];
                                         const Value profile = by_id.get(id);
                                         if (!profile.is_table()) continue;
                                         const Value inviter = deep_copy(profile);
                                         inviter.set("user_id", id);
                                         data.set("inviter", inviter);
                                         found.push(data);
                                       }
                                       try {
                                         if (!found.empty()) cb(true, found);
                                       } catch (...) {
                                         if (then) then();
                                         throw;
                                       }
                                       if (then) then();
                                     }));
}

}  // namespace vuvodez

namespace vuvodez {

void ChatBase::fill_group(const Value& group, std::function<void(bool ok)> done) {
  const Generation::Mark clears = state_cache_clears();
  replace_groups_user_info(list({group}), Callback([done, clears] {
                             if (clears.is_current()) done(true);
                           }),
                           Callback([done, clears] {
                             if (clears.is_current()) done(false);
                           }));
}

void ChatBase::join_voice_group(std::string_view destination, const Value& group) {
  if (!group["attr"]["enable_voice"].truthy()) return;
  if (!names_channel(group["group_id"])) return;
  Voice& voice = use<Voice>();
  voice.add_channel_param(group["group_id"], map({{"token", group["personal_info"]["agora_channel_token"]}}));
  if (voice.is_auto_join_channel()) voice.join_channel(group["group_id"]);
  callback_destination(destination, HANDLER_NAME::INFO_CREATE_VOICE_GROUP, {group});
}

void ChatBase::process_create_group_msg(std::string_view destination, const Value& push, Callback cb) {
  const Value group = push["group"];
  if (!group.is_table()) return;
  const std::string where(destination);
  in_group_order(group["group_id"], [this, group, where, cb](std::function<void()> done) {
    fill_group(group, [this, group, where, cb, done](bool ok) {
      finish_group_step(done, [&] {
        if (!ok) return;
        use<ChatCache>().create_group(group);
        join_voice_group(where, group);
        use<Voice>().update_voice_mute(curr_voice_channel());
        cb(group);
      });
    });
  });
}

void ChatBase::process_update_group(const Value& push, Callback cb) {
  const Value group_id = push["group_id"].or_else(push["group"]["group_id"]);
  const Value token = push["group"]["personal_info"]["agora_channel_token"];
  in_group_order(group_id, [this, push, group_id, cb](std::function<void()> done) {
    // The cached record is read now, after the steps before, so no change of theirs is lost.
    Value group = push["group"];
    if (!group.is_table()) {
      const Value cached = use<ChatCache>().get_group(group_id);
      group = cached.is_table() ? cached : map({{"group_id", group_id}});
      // An entry whose field name is missing, or of another kind from the server, changes nothing.
      const auto is_field = [](const Value& k) { return k.is_text() || k.integer().has_value(); };
      for (const Value& put : push["put"].items()) {
        if (is_field(put["k"])) group.put(put["k"], put["v"]);
      }
      for (const Value& removed : push["delete"].items()) {
        if (is_field(removed["k"])) group.put(removed["k"], Value());
      }
    }
    fill_group(group, [this, group, cb, done](bool ok) {
      finish_group_step(done, [&] {
        if (!ok) return;
        use<ChatCache>().update_group(group);
        use<Voice>().update_voice_mute(curr_voice_channel());
        cb(group);
      });
    });
  });
  if (names_channel(group_id) && !token.is_nil())
    use<Voice>().add_channel_param(group_id, map({{"token", token}}));
}

void ChatBase::process_delete_group(std::string_view destination, const Value& push, Callback cb) {
  const std::string where(destination);
  in_group_order(push["group_id"], [this, push, where, cb](std::function<void()> done) {
    // Under the id the voice facade was given: a number from the server is not its text.
    const Value group_id = push["group_id"];
    use<ChatCache>().delete_group(group_id);
    Voice& voice = use<Voice>();
    if (voice.is_voice_channel(group_id)) {
      voice.remove_channel_param(group_id);
      if (voice.is_auto_leave_channel()) voice.leave_channel(group_id);
      callback_destination(
          where, HANDLER_NAME::INFO_DELETE_VOICE_GROUP,
          {group_id, map({{"reason", push["reason"]}, {"message", push["message"].or_else("")}})});
    }
    if (cb) cb(push);
    done();
  });
}

void ChatBase::process_voice_channel_user_change(const Value& push, Callback cb) {
  in_group_order(push["group_id"], [this, push, cb](std::function<void()> done) {
    const Value updates = map(), removes = map();
    for (const Value& update : push["updates"].items()) {
      const Value id = update["user_id"];
      if (id.is_text() || id.integer().has_value()) updates.put(id, update);
    }
    for (const Value& id : push["removes"].items()) {
      if (id.has_text() && !id.text().empty()) removes.put(id, true);
    }
    if (!push["group_id"].is_nil()) {
      use<ChatCache>().voice_channel_user_change_update_group(push["group_id"], removes, updates);
      use<Voice>().voice_channel_user_change(push["group_id"], updates, removes, push["voice_channel"]);
    }
    if (cb) cb(push);
    done();
  });
}

void ChatBase::process_remove_group_member(const Value& push, Callback cb) {
  in_group_order(push["group_id"], [this, push, cb](std::function<void()> done) {
    const Value removes = map();
    for (const Value& id : push["removes"].items()) {
      if (id.has_text() && !id.text().empty()) removes.put(id, true);
    }
    // Only the voice channel of this very group loses the users.
    if (!curr_voice_channel().is_nil() && curr_voice_channel() == push["group_id"]) {
      use<ChatCache>().voice_channel_user_change_update_group(push["group_id"], removes, {});
      use<Voice>().voice_channel_user_change(push["group_id"], map(), removes, {});
    }
    if (cb) cb(push);
    done();
  });
}

void ChatBase::describe_pushes(Exports& exports) {
  using S = const std::string&;
  using V = const Value&;
  exports.function("login", [this](S to, Callback cb) { login(to, [cb](V reply) { cb(reply); }); });
  // The connection events as the dispatcher hands them over; nothing before `init`.
  describe_server_handlers(exports.group("SERVER_HANDLERS"), [this] { return server_handlers(); });

  exports.function("process_info_msg", &ChatBase::process_info_msg);
  exports.function("process_friend_msgs", &ChatBase::process_friend_msgs);
  exports.function("fill_chat_group_invite_msgs",
                   [this](V messages, Callback cb) { fill_chat_group_invite_msgs(messages, cb); });
  exports.function("process_create_group_msg",
                   [this](S to, V push, Callback cb) { process_create_group_msg(to, push, cb); });
  exports.function("process_update_group", &ChatBase::process_update_group);
  exports.function("process_delete_group",
                   [this](S to, V push, Callback cb) { process_delete_group(to, push, cb); });
  exports.function("process_voice_channel_user_change", &ChatBase::process_voice_channel_user_change);
  exports.function("process_remove_group_member", &ChatBase::process_remove_group_member);
  exports.function("check_groups_with_login_result",
                   [this](S to, V reply, Callback cb) { check_groups_with_login_result(to, reply, cb); });
  exports.function("get_common_scene", &ChatBase::get_common_scene);
  exports.function("callback_global", [this](S name, Args args) { callback_global(name, args); });
  exports.function("callback_destination",
                   [this](S to, S name, Args args) { callback_destination(to, name, args); });
  exports.function("callback_channel",
                   [this](S to, V channel, V name, Args args) { callback_channel(to, channel, name, args); });

  exports.function("process_player_friend_add", &ChatBase::process_player_friend_add);
  exports.function("process_player_friend_del", &ChatBase::process_player_friend_del);
  exports.function("process_friend_player_apply", &ChatBase::process_friend_player_apply);
  exports.function("process_friend_player_info_change", &ChatBase::process_friend_player_info_change);
  exports.function("process_player_follow_info_change", &ChatBase::process_friend_player_info_change);
  exports.function("process_channel_friend_add", &ChatBase::process_channel_friend_add);
  exports.function("process_channel_friend_del", &ChatBase::process_channel_friend_del);
  exports.function("process_friend_channel_info_change", &ChatBase::process_friend_channel_info_change);
  // What these pushes carry goes to the game as it came.
  for (const std::string_view name :
       {"process_player_follow_add", "process_player_follow_be_add", "process_player_follow_del",
        "process_player_follow_be_del", "process_favor_change"}) {
    exports.function(name, [](V data, Callback cb) { cb(true, data); });
  }
}

}  // namespace vuvodez
