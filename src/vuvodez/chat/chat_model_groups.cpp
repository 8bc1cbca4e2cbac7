// The object chat model's groups: requests, the login's groups, the group pushes and the group sessions.
// Requests change nothing here; every change arrives as a push.
#include <set>

#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_model_impl.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_model_impl";

}  // namespace

std::string ChatModelImpl::create_group(const Value& members, const Value& invite_msg, const Value& info) {
  require(!info.is_nil(), "info is nil");
  require(!info["name"].is_nil(), "info.name is nil");
  const Value given = members.is_table() ? members : list();
  if (given.empty()) given.push(user_id_);
  return request(
      "create_group",
      map({{"cmd", "create_group"}, {"members", given}, {"invite_msg", invite_msg}, {"info", info}}));
}

std::string ChatModelImpl::add_group_member(const Value& adds, const Value& invite_msg,
                                            const Value& group_id) {
  return request(
      "add_group_member",
      map({{"cmd", "add_group_member"}, {"adds", adds}, {"invite_msg", invite_msg}, {"group_id", group_id}}));
}

std::string ChatModelImpl::reply_add_group_member(const Value& reply_msg, const Value& is_agree,
                                                  const Value& group_id) {
  return request("reply_add_group_member", map({{"cmd", "reply_add_group_member"},
                                                {"reply_msg", reply_msg},
                                                {"is_agree", is_agree},
                                                {"group_id", group_id}}));
}

std::string ChatModelImpl::remove_group_member(const Value& removes, const Value& remove_msg,
                                               const Value& group_id) {
  return request("remove_group_member", map({{"cmd", "remove_group_member"},
                                             {"removes", removes},
                                             {"message", remove_msg},
                                             {"group_id", group_id}}));
}

std::string ChatModelImpl::update_group(const Value& info, const Value& group_id) {
  return request("update_group", map({{"cmd", "update_group"}, {"info", info}, {"group_id", group_id}}));
}

std::string ChatModelImpl::delete_group(const Value& group_id) {
  return request("delete_group", map({{"cmd", "delete_group"}, {"group_id", group_id}}));
}

std::string ChatModelImpl::exit_group(const Value& group_id) {
  return request("exit_group", map({{"cmd", "exit_group"}, {"group_id", group_id}}));
}

std::string ChatModelImpl::get_group_be_invited_history() {
  return request("get_group_be_invited_history", map({{"cmd", "get_group_be_invited_history"}}));
}

std::string ChatModelImpl::report_msg(const Value& report_type_id, const Value& report_desc,
                                      const Value& session_id, const Value& msg_id) {
  return request("report_msg", map({{"cmd", "report_msg"},
                                    {"report_type_id", report_type_id},
                                    {"report_desc", report_desc},
                                    {"session_id", session_id},
                                    {"msg_id", msg_id}}));
}

std::string ChatModelImpl::get_chat_config() {
  return request("get_chat_config", map({{"cmd", "get_chat_config"}}));
}

std::string ChatModelImpl::set_chat_config(const Value& chat_config) {
  const Value params = map({{"cmd", "set_chat_config"}, {"config", chat_config}});
  const Value push = chat_config["push"];
  if (push.is_map() && push["push_on_group_types"].is_table() && push["push_on_group_types"].empty()) {
    // The server reads this list only as a JSON array.
    push.set("push_on_group_types", list());
    params.set("vuvodez_pack_data_options", map({{"encode_empty_array", true}}));
  }
  return request("set_chat_config", params);
}

// --- Groups into the model ---

void ChatModelImpl::merge_group(const Value& groups, const Value& adds, const Value& updates) {
  for (const Value& group : groups.items()) {
    const Value id = group["group_id"];
    if (!is_table_key(id)) continue;
    (groups_.get(id).is_nil() ? adds : updates).put(id, group);
    groups_.put(id, group);
  }
}

void ChatModelImpl::process_group_on_login(const Value& reply) {
  const Value groups = reply["groups"];
  if (!groups.is_table() || groups.empty()) return;
  use<ChatBase>().replace_groups_user_info(
      groups, Callback(guarded<const Value&>([](ChatModelImpl& self, const Value& filled) {
        if (self.destroy_flag_) return;
        const Value adds = map(), updates = map();
        self.merge_group(filled, adds, updates);
        self.info_group_changes(adds, updates, map());
      })),
      Callback([] {}));
}

void ChatModelImpl::process_groups_on_change(const Value& groups) {
  use<ChatBase>().replace_groups_user_info(
      groups, Callback(guarded<const Value&>([](ChatModelImpl& self, const Value& filled) {
        // A destroyed model keeps no groups, also from pushes that were being filled.
        if (self.destroy_flag_) return;
        const Value adds = map(), updates = map();
        self.merge_group(filled, adds, updates);
        if (adds.empty() && updates.empty()) return;
        self.info_group_changes(adds, updates, map());
        self.sync_session_for_group(adds, updates, map());
      })),
      Callback([] {}));
}

void ChatModelImpl::info_delete_group(const Value& body) {
  const Value group_id = body["group_id"];
  const Value removes = map();
  const Value held = group_id.is_nil() ? Value() : groups_.get(group_id);
  if (!held.is_nil()) {
    groups_.put(group_id, Value());
    removes.put(group_id, held);
  }
  info_group_changes(map(), map(), removes);
  sync_session_for_group(map(), map(), removes);
}

void ChatModelImpl::info_add_group_member(const Value& body) {
  const Value group_id = body["group_id"];
  const Value entries = body["add_member_infos"];
  if (group_id.is_nil() || !groups_.get(group_id).is_map() || !entries.is_table()) return;
  use<ChatBase>().replace_array_player_before_cb(
      entries, Callback(guarded<const Value&>([group_id](ChatModelImpl& self, const Value& filled) {
        const Value group = self.groups_.get(group_id);
        if (!group.is_map()) return;
        if (!group["member_infos"].is_table()) group.set("member_infos", list());
        const Value members = group["member_infos"];
        std::set<std::string> present;
        for (const Value& member : members.items()) present.insert(to_text(member["user_id"]));
        for (const Value& entry : filled.items()) {
          if (present.insert(to_text(entry["user_id"])).second) members.push(entry);
        }
        const Value updates = map();
        updates.put(group_id, group);
        self.info_group_changes(map(), updates, map());
        self.sync_session_for_group(map(), updates, map());
      })),
      Callback([] {}));
}

void ChatModelImpl::info_remove_group_member(const Value& body) {
  const Value group_id = body["group_id"];
  const Value removes = body["removes"];
  if (group_id.is_nil() || (group_id.is_text() && group_id.text().empty())) return;
  if (!removes.is_table() || removes.empty()) return;
  const Value group = groups_.get(group_id);
  if (!group.is_map()) return;
  std::set<std::string> removed;
  for (const Value& id : removes.items()) removed.insert(to_text(id));
  const Value kept = list();
  for (const Value& member : group["member_infos"].items()) {
    if (!removed.contains(to_text(member["user_id"]))) kept.push(member);
  }
  group.set("member_infos", kept);
  const Value updates = map();
  updates.put(group_id, group);
  info_group_changes(map(), updates, map());
  sync_session_for_group(map(), updates, map());
}

void ChatModelImpl::sync_session_for_group(const Value& adds, const Value& updates, const Value& removes) {
  const Value session_adds = map(), session_updates = map(), session_removes = map();
  for (const Value& changed : {adds, updates}) {
    for (const Value::Entry& entry : changed.entries()) {
      const Value session = sessions_.get(entry.key);
      if (session.is_nil()) {
        const Value made = create_session_by_group(entry.key, entry.value);
        sessions_.put(entry.key, made);
        session_adds.put(entry.key, made);
      } else {
        session["session_info"].set("info", entry.value);
        session_updates.put(entry.key, session);
      }
    }
  }
  for (const Value::Entry& entry : removes.entries()) {
    const Value session = sessions_.get(entry.key);
    if (session.is_nil()) continue;
    session_removes.put(entry.key, session);
    sessions_.put(entry.key, Value());
  }
  info_chat_session_change(session_adds, session_updates, session_removes);
}

Value ChatModelImpl::create_session_by_group(const Value& group_id, const Value& group) {
  const Value stored = groups_.get(group_id);
  Value info = stored.is_map() ? stored : map();
  if (!to_text(group_id).starts_with("group")) {
    info = group;
    use<Stat>().stat_error_with_limit(kTag, "chat_err_create_session_by_group_fail",
                                      "chat_err_create_session_by_group_fail", "chat_err",
                                      map({{"msg", "session_type info type data invalid"}}));
  }
  return map({{"session_info",
               map({{"id", group_id}, {"unread", 0}, {"info", info}, {"is_ignore", is_ignore(group_id)}})},
              {"last_msgs", list()}});
}

}  // namespace vuvodez
