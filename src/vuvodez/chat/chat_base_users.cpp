// Session ids, reply checks and the user-information fills of the chat base.
#include <map>
#include <memory>

#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"

namespace vuvodez {
namespace {

constexpr std::string_view kChatScene = "chat";
constexpr std::string_view kSystemChatPrefix = "system_chat";

// Compares as unsigned bytes, as the server orders ids.
bool text_before(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

std::string_view before_colon(std::string_view id) { return id.substr(0, id.find(':')); }

// The users that the group event of a system-chat message names.
std::vector<Value> event_users(const Value& message) {
  std::vector<Value> users;
  const Value content = message["content"];
  if (content["type"] != "chat_event" || content["data"].is_nil()) return users;
  const Value data = content["data"];
  const Value cmd = data["cmd"];
  if (cmd == "info_create_group") {
    for (const Value& entry : data["group"]["invited_member_infos"].items()) users.push_back(entry);
    for (const Value& entry : data["group"]["member_infos"].items()) users.push_back(entry);
  } else if (cmd == "info_add_group_member") {
    if (!data["inviter_info"]["user_id"].is_nil()) users.push_back(data["inviter_info"]);
    for (const Value& entry : data["add_member_infos"].items()) users.push_back(entry);
  }
  return users;
}

}  // namespace

Value SessionTypeInfo::to_value() const {
  const Value record = map({{"type", type}, {"from", from}});
  if (type != ChatBase::TYPE_PERSONAL) return record;
  if (!personal_user_type.empty()) record.set("personal_user_type", personal_user_type);
  if (!from_chat_user_id.empty()) record.set("from_chat_user_id", from_chat_user_id);
  if (!my.empty()) record.set("my", my);
  if (!my_chat_user_id.empty()) record.set("my_chat_user_id", my_chat_user_id);
  return record;
}

SessionTypeInfo ChatBase::get_session_type(std::string_view session_id) const {
  SessionTypeInfo info;
  if (session_id.starts_with("group")) {
    info.type = TYPE_GROUP;
    info.from = before_colon(session_id);
    return info;
  }
  if (session_id.starts_with("system")) {
    info.type = TYPE_SYSTEM;
    const std::string_view name = before_colon(session_id);
    info.from = name == "system" ? "" : replace_all(name, "system_", "");
    return info;
  }
  info.type = TYPE_PERSONAL;
  std::string fallback;
  bool from_set = false;
  Gateway& gateway = use<Gateway>();
  for (const std::string& part : split(session_id, ':')) {
    if (part.empty()) continue;
    const UserTypeInfo kind = PlayerInfo::user_type_of(part);
    if (kind.personal_user_type == PERSONAL_USER_TYPE::ACCOUNT) {
      const std::string own = to_text(gateway.user_info()["uid"]);
      fallback = own;
      if (info.personal_user_type != PERSONAL_USER_TYPE::CUSTOMER)
        info.personal_user_type = PERSONAL_USER_TYPE::ACCOUNT;
      if (kind.user_id != own) {
        info.from = kind.user_id;
        info.from_chat_user_id = part;
        from_set = true;
      } else {
        info.my = kind.user_id;
        info.my_chat_user_id = part;
      }
    } else if (kind.personal_user_type == PERSONAL_USER_TYPE::CUSTOMER) {
      info.from = part;
      info.from_chat_user_id = part;
      info.personal_user_type = PERSONAL_USER_TYPE::CUSTOMER;
      from_set = true;
    } else {
      const Value role = gateway.player_info()["player_id"];
      const std::string own = role.is_nil() ? "" : to_text(role);
      if (!role.is_nil()) fallback = own;
      if (info.personal_user_type != PERSONAL_USER_TYPE::CUSTOMER)
        info.personal_user_type = PERSONAL_USER_TYPE::PLAYER;
      if (role.is_nil() || part != own) {
        info.from = part;
        info.from_chat_user_id = part;
        from_set = true;
      } else {
        info.my = own;
        info.my_chat_user_id = own;
      }
    }
  }
  if (!from_set) {
    info.from = fallback;
    if (info.personal_user_type == PERSONAL_USER_TYPE::PLAYER) info.from_chat_user_id = fallback;
    if (info.personal_user_type == PERSONAL_USER_TYPE::ACCOUNT) {
      info.from_chat_user_id = concat(USER_ID_PREFIX_ACCOUNT, fallback);
    }
    use<Stat>().stat_fatal_error(
        "mivo_chat_from_nil_check", "chat_err_session_id_nil_from_check", false,
        map({{"err_info", concat("session:", session_id, ",def:", info.from)}, {"is_priority_high", true}}));
  }
  return info;
}

std::string ChatBase::personal_session_id(const Value& player_id) const {
  require(!player_id.is_nil(), "with_player_id is nil!");
  const std::string other = id_text(player_id, "with_player_id");
  // The role that chat holds: none once it went offline or its chat token was refused.
  const Value role = state_player_id();
  if (role.is_nil()) return "";
  return ordered_session_id(to_text(role), other);
}

std::string ChatBase::ordered_session_id(std::string_view own, std::string_view other) {
  return text_before(other, own) ? concat(other, ":", own) : concat(own, ":", other);
}

bool ChatBase::check_ret_fail(const Callback& cb, const Value& reply, std::string_view stat_name) {
  if (!cb || reply.is_nil()) return true;
  const Value code = reply["code"];
  if (code == 0) return false;
  if (!stat_name.empty()) stat_ret_fail(stat_name, reply, Value());
  cb(false, code, reply["message"].or_else(""));
  return true;
}

void ChatBase::stat_ret_fail(std::string_view stat_name, const Value& reply, const Value& send_id) {
  const Value code = reply["code"];
  // A code without a text of its own is named by its kind, so that its failures share one cap.
  const std::string code_text = has_id_text(code) ? to_text(code) : std::string(code.type_name());
  use<Stat>().stat_error_with_limit("vuvodez_chat_base", concat(stat_name, "_", code_text),
                                    "mivo_chat_ret_fail", concat("chat_err_rpc_resp_err_", code_text),
                                    map({{"code", code.or_else("")},
                                         {"message", reply["message"].or_else("")},
                                         {"cmd", stat_name},
                                         {"send_id", send_id.or_else("")}}));
}

bool ChatBase::check_send_ret_fail(const Callback& cb, const Value& reply, const Value& send_id) {
  if (!cb || reply.is_nil()) return true;
  const Value code = reply["code"];
  if (code == 0) return false;
  stat_ret_fail("send", reply, send_id);
  cb(false, code, reply["message"].or_else(""), send_id,
     reply["error_detail"].is_nil() ? map() : reply["error_detail"]);
  return true;
}

bool ChatBase::is_ignore_session(std::string_view session_id) const {
  return use<ChatCache>().is_ignore_session(session_id);
}

// --- Fills ---

void ChatBase::replace_msgs_user_info_before_cb(const Value& messages, Callback cb, Callback fail_cb) {
  if (messages.empty()) return void(cb(messages));
  std::map<std::string, Value> ids_by_scene{{std::string(kChatScene), map()}};
  PlayerInfo& players = use<PlayerInfo>();
  for (const Value& message : messages.items()) {
    if (message["session_id"].text_or("").starts_with(kSystemChatPrefix)) {
      for (const Value& user : event_users(message))
        players.classify_ids(ids_by_scene[std::string(kChatScene)], user["user_id"]);
      continue;
    }
    const std::string scene = message["src_info"]["scene"].text_or(std::string(kChatScene));
    Value& ids = ids_by_scene[scene];
    if (ids.is_nil()) ids = map();
    players.classify_ids(ids, message["src_info"]["user_id"]);
  }
  struct Run {
    size_t waiting;
    bool failed = false;
  };
  auto run = std::make_shared<Run>(Run{.waiting = ids_by_scene.size()});
  for (const auto& [scene, ids] : ids_by_scene) {
    players.batch_get_infos(ids, map({{"scene", scene}}),
                            Callback([this, run, messages, cb, fail_cb](bool ok, const Value& combined) {
                              if (ok) {
                                PlayerInfo& players = use<PlayerInfo>();
                                for (const Value& message : messages.items()) {
                                  if (message["session_id"].text_or("").starts_with(kSystemChatPrefix)) {
                                    for (const Value& user : event_users(message)) {
                                      const Value found =
                                          players.find_and_copy_in_combined_infos(combined, user["user_id"]);
                                      if (found.is_table()) deep_merge(user, found);
                                    }
                                    continue;
                                  }
                                  const Value found = players.find_and_copy_in_combined_infos(
                                      combined, message["src_info"]["user_id"]);
                                  if (found.is_table()) deep_merge(message["src_info"], found);
                                }
                              } else {
                                run->failed = true;
                              }
                              if (--run->waiting > 0) return;
                              run->failed ? fail_cb() : cb(messages);
                            }));
  }
}

void ChatBase::replace_latest_sessions_user_info_before_cb(const Value& sessions, Callback cb,
                                                           Callback fail_cb) {
  PlayerInfo& players = use<PlayerInfo>();
  const Value ids = map();
  for (const Value& session : sessions.items()) {
    const std::string id = session["session_info"]["id"].text_or("");
    const SessionTypeInfo kind = get_session_type(id);
    if (!kind.from_chat_user_id.empty()) players.classify_ids(ids, kind.from_chat_user_id);
    if (!kind.my_chat_user_id.empty()) players.classify_ids(ids, kind.my_chat_user_id);
    if (kind.type != TYPE_SYSTEM) {
      for (const Value& last : session["last_msgs"].items())
        players.classify_ids(ids, last["src_info"]["user_id"]);
    }
    const Value group = kind.type == TYPE_GROUP ? session["session_info"]["info"] : Value();
    for (const Value& entry : group["member_infos"].items()) players.classify_ids(ids, entry["user_id"]);
    for (const Value& entry : group["invited_member_infos"].items())
      players.classify_ids(ids, entry["user_id"]);
    if (id.starts_with(kSystemChatPrefix) && !session["last_msgs"].empty()) {
      for (const Value& user : event_users(session["last_msgs"].at(0)))
        players.classify_ids(ids, user["user_id"]);
    }
  }
  players.batch_get_infos(
      ids, map({{"scene", kChatScene}}),
      Callback([this, sessions, cb, fail_cb](bool ok, const Value& combined) {
        if (!ok) return void(fail_cb());
        PlayerInfo& players = use<PlayerInfo>();
        const auto fill_list = [&](const Value& entries) {
          for (size_t i = 0; i < entries.size(); ++i) {
            const Value found = players.find_and_copy_in_combined_infos(combined, entries.at(i)["user_id"]);
            if (found.is_table()) entries.put(static_cast<int64_t>(i + 1), found);
          }
        };
        for (const Value& session : sessions.items()) {
          const std::string id = session["session_info"]["id"].text_or("");
          const SessionTypeInfo kind = get_session_type(id);
          if (kind.type != TYPE_SYSTEM) {
            for (const Value& last : session["last_msgs"].items()) {
              const Value found =
                  players.find_and_copy_in_combined_infos(combined, last["src_info"]["user_id"]);
              if (found.is_table()) deep_merge(last["src_info"], found);
            }
          }
          if (kind.type == TYPE_PERSONAL && !kind.personal_user_type.empty()) {
            session["session_info"].set(
                "_info", players.find_and_copy_in_combined_infos(combined, kind.from_chat_user_id));
          }
          const Value group = session["session_info"]["info"];
          if (kind.type == TYPE_GROUP && group.is_table()) {
            fill_list(group["member_infos"]);
            fill_list(group["invited_member_infos"]);
          }
          if (id.starts_with(kSystemChatPrefix) && !session["last_msgs"].empty()) {
            for (const Value& user : event_users(session["last_msgs"].at(0))) {
              const Value found = players.find_and_copy_in_combined_infos(combined, user["user_id"]);
              if (found.is_table()) deep_merge(user, found);
            }
          }
        }
        cb(sessions);
      }));
}

void ChatBase::replace_array_player_before_cb(const Value& entries, Callback cb, Callback fail_cb) {
  Value ids = list();
  for (const Value& entry : entries.items()) ids.push(entry["user_id"]);
  if (ids.empty()) return void(cb(entries));
  use<PlayerInfo>().get_player_infos(ids, map({{"scene", kChatScene}, {"playerid_to_info", true}}),
                                     Callback([entries, cb, fail_cb](bool ok, const Value& by_id) {
                                       if (!ok) return void(fail_cb());
                                       for (size_t i = 0; i < entries.size(); ++i) {
                                         const Value id = entries.at(i)["user_id"];
                                         const Value found = by_id.get(id);
                                         if (!found.is_table()) continue;
                                         found.set("user_id", id);
                                         entries.put(static_cast<int64_t>(i + 1), found);
                                       }
                                       cb(entries);
                                     }));
}

void ChatBase::replace_groups_user_info(const Value& groups, Callback cb, Callback fail_cb) {
  PlayerInfo& players = use<PlayerInfo>();
  const Value ids = map();
  for (const Value& group : groups.items()) {
    for (const Value& entry : group["member_infos"].items()) players.classify_ids(ids, entry["user_id"]);
    for (const Value& entry : group["invited_member_infos"].items())
      players.classify_ids(ids, entry["user_id"]);
  }
  players.batch_get_infos(ids, map({{"scene", kChatScene}}),
                          Callback([groups, cb, fail_cb](bool ok, const Value& combined) {
                            if (!ok) return void(fail_cb());
                            const auto fill = [&](const Value& entries) {
                              for (size_t i = 0; i < entries.size(); ++i) {
                                const Value entry = entries.at(i);
                                const Value type = entry["user_type"];
                                if (type.is_nil()) continue;
                                // The maps are keyed by the id that the user's kind gives: an account's
                                // without its prefix.
                                const UserTypeInfo kind = PlayerInfo::user_type_of(to_text(entry["user_id"]));
                                const std::string& key = kind.user_id;
                                Value source;
                                if (type == PERSONAL_USER_TYPE::ACCOUNT)
                                  source = combined[INFO_TYPES::TYPE_ACCOUNT_INFOS];
                                else if (type == PERSONAL_USER_TYPE::CUSTOMER)
                                  source = combined[INFO_TYPES::TYPE_CUSTOMER_INFOS];
                                else if (type == PERSONAL_USER_TYPE::PLAYER)
                                  source = combined[INFO_TYPES::TYPE_PLAYER_INFOS];
                                const Value profile = source[key];
                                if (!profile.is_table()) continue;
                                const Value replaced = deep_copy(profile);
                                replaced.set("user_id", entry["user_id"]);
                                replaced.set("chat_user_id", entry["user_id"]);
                                replaced.set("user_type", kind.personal_user_type);
                                entries.put(static_cast<int64_t>(i + 1), replaced);
                              }
                            };
                            for (const Value& group : groups.items()) {
                              fill(group["member_infos"]);
                              fill(group["invited_member_infos"]);
                            }
                            cb(groups);
                          }));
}

void ChatBase::msgs_player_to_cache(const Value& messages) {
  PlayerInfoCache& cache = use<PlayerInfoCache>();
  for (const Value& message : messages.items()) {
    const Value src = message["src_info"];
    if (message["src_type"] != "user" || message["reader_status"] != 0 || !src["player_info"].is_table() ||
        !has_id_text(src["user_id"]))
      continue;
    const UserTypeInfo kind = PlayerInfo::user_type_of(to_text(src["user_id"]));
    if (kind.personal_user_type != PERSONAL_USER_TYPE::PLAYER) continue;
    cache.add_player_info(src["user_id"], src, "chat_info_msg", src["scene"].or_else(kChatScene));
  }
}

}  // namespace vuvodez
