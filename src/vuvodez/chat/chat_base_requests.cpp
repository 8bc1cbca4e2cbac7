// The chat base's request wrappers: each sends one command and turns the reply into cb(true, ...) or
// cb(false, code, message).
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/player/player_info.h"

namespace vuvodez {

RpcCallback ChatBase::answer(Callback cb, std::string_view stat_name, std::string_view field) {
  return [this, cb, stat = std::string(stat_name), name = std::string(field)](const Value& reply) {
    if (check_ret_fail(cb, reply, stat)) return;
    if (name.empty()) return void(cb(true));
    cb(true, name == "*" ? reply : reply[name]);
  };
}

// --- Sends ---

namespace {

RpcCallback send_answer(ChatBase& base, Callback cb, const Value& send_id) {
  return [&base, cb, send_id](const Value& reply) {
    if (base.check_send_ret_fail(cb, reply, send_id)) return;
    cb(true, reply["session_id"], reply["msg_id"]);
  };
}

}  // namespace

void ChatBase::send_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                             const Value& session_id, const Value& at_list, Callback cb) {
  require(text.has_text() && !text.text().empty(), "text format wrong");
  require(!session_id.is_nil(), "session_id is nil!");
  use<ChatServer>().send_msg(destination, text, session_id, send_id, send_answer(*this, cb, send_id),
                             at_list);
}

void ChatBase::resend(std::string_view kind, const Value& resend_data, const Value& send_id, Callback cb,
                      const std::function<void(const Value& data)>& send_again) {
  require(static_cast<bool>(cb), "cb is nil!");
  if (!resend_data.is_map()) {
    cb(false, -1, concat(kind, " error! send data not found, send_id = ", to_text(send_id)));
    return;
  }
  send_again(resend_data);
}

void ChatBase::resend_text_msg(std::string_view destination, const Value& resend_data, const Value& send_id,
                               Callback cb) {
  resend("resend_text_msg", resend_data, send_id, cb, [&](const Value& data) {
    send_text_msg(destination, send_id, data["text"], data["session_id"], data["at_list"], cb);
  });
}

void ChatBase::send_rich_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                                  const Value& extend_data, const Value& session_id, Callback cb,
                                  const Value& at_list) {
  use<ChatServer>().send_rich_text_msg(destination, text, extend_data, session_id, send_id,
                                       send_answer(*this, cb, send_id), at_list);
}

void ChatBase::resend_rich_text_msg(std::string_view destination, const Value& resend_data,
                                    const Value& send_id, Callback cb) {
  resend("resend_rich_text_msg", resend_data, send_id, cb, [&](const Value& data) {
    require(!data["text"].is_nil(), "text is nil!");
    require(!data["session_id"].is_nil(), "session_id is nil!");
    send_rich_text_msg(destination, send_id, data["text"], data["extend_data"], data["session_id"], cb,
                       data["at_list"]);
  });
}

void ChatBase::send_resource_msg(std::string_view destination, const Value& text, const Value& res_type,
                                 const Value& res_id, const Value& extend_data, const Value& session_id,
                                 const Value& at_list, const Value& send_id, Callback cb) {
  use<ChatServer>().send_resource_msg(destination, text, res_type, res_id, extend_data, session_id, at_list,
                                      send_id, send_answer(*this, cb, send_id));
}

void ChatBase::resend_resource_msg(std::string_view destination, const Value& resend_data,
                                   const Value& send_id, Callback cb) {
  resend("resend_resource_msg", resend_data, send_id, cb, [&](const Value& data) {
    require(!data["text"].is_nil(), "text is nil!");
    require(!data["session_id"].is_nil(), "session_id is nil!");
    require(!data["res_type"].is_nil(), "res_type is nil!");
    require(!data["res_id"].is_nil(), "res_id is nil!");
    send_resource_msg(destination, data["text"], data["res_type"], data["res_id"], data["extend_data"],
                      data["session_id"], data["at_list"], send_id, cb);
  });
}

void ChatBase::send_custom(std::string_view destination, const Value& custom, const Value& session_id,
                           Callback cb, const Value& at_list) {
  require(custom.is_table(), "custom should be table");
  use<ChatServer>().send_custom(
      destination, custom, session_id,
      [this, cb](const Value& reply) {
        if (check_ret_fail(cb, reply, "send_custom")) return;
        cb(true, reply["session_id"], reply["msg_id"]);
      },
      at_list);
}

std::string ChatBase::send(std::string_view destination, const Value& session_id, const Value& content,
                           const Value& at_list, Callback cb) {
  return use<ChatServer>().send(destination, session_id, content, at_list, [this, cb](const Value& reply) {
    if (check_send_ret_fail(cb, reply, reply["send_id"])) return;
    cb(true, reply["session_id"], reply["msg_id"], reply["send_id"]);
  });
}

// --- Messages and sessions ---

namespace {

// The reply's sessions, filled, with the ignore flags of personal and group sessions set.
void filled_latest_sessions(ChatBase& base, std::string_view destination,
                            std::function<void(const Value& sessions)> done, Callback cb) {
  base.sdk().use<ChatServer>().get_latest_session(destination, [&base, done, cb](const Value& reply) {
    if (base.check_ret_fail(cb, reply, "get_latest_session")) return;
    const Value sessions = reply["sessions"].is_table() ? reply["sessions"] : list();
    base.replace_latest_sessions_user_info_before_cb(
        sessions, Callback([&base, done](const Value& filled) {
          for (const Value& session : filled.items()) {
            // Entries of another form from the server are handed on as they came.
            if (!session["session_info"].is_table()) continue;
            const std::string id = session["session_info"]["id"].text_or("");
            if (base.get_session_type(id).type == ChatBase::TYPE_SYSTEM) continue;
            const bool ignored = base.is_ignore_session(id);
            session["session_info"].set("is_ignore", ignored);
            for (const Value& last : session["last_msgs"].items()) {
              if (last.is_table()) last.set("is_ignore", ignored);
            }
          }
          done(filled);
        }),
        Callback(
            [cb] { cb(false, ChatBase::GET_PLAYER_INFO_FAIL_CODE, ChatBase::GET_PLAYER_INFO_FAIL_MSG); }));
  });
}

}  // namespace

void ChatBase::get_latest_session(std::string_view destination, Callback cb) {
  filled_latest_sessions(
      *this, destination, [cb](const Value& sessions) { cb(true, sessions); }, cb);
}

void ChatBase::get_latest_session_v2(std::string_view destination, Callback cb) {
  filled_latest_sessions(
      *this, destination,
      [this, cb](const Value& sessions) {
        const Value split =
            map({{"personal", list()}, {"group", list()}, {"system", list()}, {"other", list()}});
        for (const Value& session : sessions.items()) {
          const SessionTypeInfo kind = get_session_type(session["session_info"]["id"].text_or(""));
          if (session.is_table()) session.set("_session_type_info", kind.to_value());
          const Value bucket = split[kind.type];
          (bucket.is_list() ? bucket : split["other"]).push(session);
        }
        cb(true, split);
      },
      cb);
}

void ChatBase::get_player_latest_at_msgs(std::string_view destination, Callback cb) {
  use<ChatServer>().get_player_latest_at_msgs(destination, answer(cb, "", "msgs"));
}

void ChatBase::get_user_group_broker_info(std::string_view destination, const Value& query, Callback cb) {
  use<ChatServer>().get_user_group_broker_info(destination, query, answer(cb, "", "group_brokers"));
}

void ChatBase::switch_group_id(std::string_view destination, const Value& group_broker_id,
                               const Value& group_id, Callback cb) {
  use<ChatServer>().switch_group_id(destination, group_broker_id, group_id, answer(cb, ""));
}

void ChatBase::delete_msg(std::string_view destination, const Value& session_id, const Value& msg_ids,
                          Callback cb) {
  use<ChatServer>().delete_msg(destination, session_id, msg_ids, answer(cb, "delete_msg"));
}

void ChatBase::clean_session_msg(std::string_view destination, const Value& session_id, const Value& ts,
                                 Callback cb) {
  use<ChatServer>().clean_session_msg(destination, session_id, ts, answer(cb, "clean_session_msg"));
}

void ChatBase::get_chat_config(std::string_view destination, Callback cb) {
  use<ChatServer>().get_chat_config(destination, answer(cb, "get_chat_config", "config"));
}

void ChatBase::set_chat_config(std::string_view destination, const Value& chat_config, Callback cb) {
  use<ChatServer>().set_chat_config(destination, chat_config, answer(cb, "set_chat_config", "config"));
}

void ChatBase::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                          const Value& msg_id, Callback cb) {
  require(!report_type_id.is_nil(), "report_type_id is nil!");
  require(!report_desc.is_nil(), "report_desc is nil!");
  require(!session_id.is_nil(), "session_id is nil!");
  require(!msg_id.is_nil(), "msg_id is nil!");
  use<ChatServer>().report_msg(report_type_id, report_desc, session_id, msg_id,
                               answer(cb, "report_msg", "*"));
}

void ChatBase::answer_messages(const Value& reply, const Callback& cb) {
  const Value messages = reply["msgs"].is_table() ? reply["msgs"] : list();
  for (const Value& message : messages.items()) {
    // Entries of another form from the server are handed on as they came.
    if (message.is_table()) message.set("is_ignore", is_ignore_session(message["session_id"].text_or("")));
  }
  replace_msgs_user_info_before_cb(
      messages, Callback([cb](const Value& filled) { cb(true, filled); }),
      Callback([cb] { cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG); }));
}

void ChatBase::get_msg(std::string_view destination, const Value& session_id, const Value& options,
                       Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  const auto on_reply = [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_session_msg")) return;
    answer_messages(reply, cb);
  };
  use<ChatServer>().get_msg(destination, session_id, options["direction"], options["max_msg_count"],
                            options["ts"], on_reply, options["msg_id"]);
}

void ChatBase::get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                             Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  use<ChatServer>().get_msg_by_id(destination, session_id, msg_ids, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_session_msg")) return;
    answer_messages(reply, cb);
  });
}

void ChatBase::set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                                Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  require(!msg_id.is_nil(), "msg_id is nil!");
  use<ChatServer>().set_msg_received(destination, session_id, msg_id, [this, cb](const Value& reply) {
    if (!check_ret_fail(cb, reply, "set_msg_received")) cb(true);
  });
}

void ChatBase::set_msg_received_with_ts(std::string_view destination, const Value& session_id,
                                        const Value& ts, Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  use<ChatServer>().set_msg_received_with_ts(destination, session_id, ts, [this, cb](const Value& reply) {
    if (!check_ret_fail(cb, reply, "set_msg_received")) cb(true);
  });
}

namespace {

Value ignore_settings(std::string_view field, const Value& ids) {
  const Value settings = map({{"sessions", list()}, {"group_types", list()}});
  if (ids.is_text()) settings.set(field, list({ids}));
  if (ids.is_list()) settings.set(field, ids);
  return settings;
}

}  // namespace

void ChatBase::ignore(const Value& ignore_data, Callback cb) {
  require(!ignore_data.is_nil(), "ignore_data is nil!");
  use<ChatServer>().ignore(ignore_data, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "ignore")) return;
    use<ChatCache>().set_ignore_data(reply["ignore_data"]);
    cb(true, use<ChatCache>().get_ignore_data());
  });
}

void ChatBase::unignore(const Value& unignore_data, Callback cb) {
  require(!unignore_data.is_nil(), "unignore_data is nil!");
  use<ChatServer>().unignore(unignore_data, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "unignore")) return;
    use<ChatCache>().set_ignore_data(reply["ignore_data"]);
    cb(true, use<ChatCache>().get_ignore_data());
  });
}

void ChatBase::ignore_session(const Value& session_ids, Callback cb) {
  require(!session_ids.is_nil(), "session_id is nil!");
  ignore(ignore_settings("sessions", session_ids), cb);
}

void ChatBase::ignore_group_types(const Value& group_types, Callback cb) {
  require(!group_types.is_nil(), "group_type is nil!");
  ignore(ignore_settings("group_types", group_types), cb);
}

void ChatBase::unignore_session(const Value& session_ids, Callback cb) {
  require(!session_ids.is_nil(), "session_id is nil!");
  unignore(ignore_settings("sessions", session_ids), cb);
}

void ChatBase::unignore_group_types(const Value& group_types, Callback cb) {
  require(!group_types.is_nil(), "group_type is nil!");
  unignore(ignore_settings("group_types", group_types), cb);
}

void ChatBase::global_player_search(const Value& search_data, const Value& options, Callback cb) {
  use<PlayerInfo>().global_player_search(
      search_data, options, Callback([this, cb](bool ok, const Value& search_id, const Value& region_count) {
        if (!ok) return void(cb(false, search_id, region_count));
        // Answers can only be matched to an id that keys the table.
        if (search_id.is_text() || search_id.integer().has_value()) {
          state_searches().put(search_id,
                               map({{"region_count", region_count}, {"unreach_count", region_count}}));
        }
        cb(true, search_id, region_count);
      }));
}

void ChatBase::set_global_search_cb(Callback cb) { global_search_cb_ = std::move(cb); }

void ChatBase::handle_global_search_resp(const Value& data) {
  const Value search = state_searches().get(data["search_id"]);
  if (!search.is_table()) return;
  const int64_t remaining = saturating_sub(read_size(search["unreach_count"]).value_or(0), 1);
  if (remaining <= 0) {
    state_searches().put(data["search_id"], Value());
  } else {
    search.set("unreach_count", remaining);
  }
  if (global_search_cb_)
    global_search_cb_(data["region"], data["player_info_list"], std::max<int64_t>(remaining, 0));
}

void ChatBase::describe_server_init_handlers(Exports group, const ServerInitHandlers& handlers) {
  group.function("on_server_init_start", handlers.on_server_init_start);
  group.function("get_chat_token_start", handlers.get_chat_token_start);
  group.function("get_chat_token_end", handlers.get_chat_token_end);
}

void ChatBase::describe(Exports& exports) {
  exports.function(
      "init", [this](const Value& auto_login, const Value& retry_times) { init(auto_login, retry_times); });
  exports.function("auto_login", &ChatBase::auto_login);
  exports.function("init_server", &ChatBase::init_server);
  exports.function("tick", &ChatBase::tick);
  exports.function("close", &ChatBase::close);
  exports.function("logout", &ChatBase::logout);
  exports.function("retry_connect", &ChatBase::retry_connect);
  exports.function("retry_connect_delay_time", &ChatBase::retry_connect_delay_time);
  exports.function("reset_retry_connect_index", &ChatBase::reset_retry_connect_index);
  exports.function("common_params_for_connect", &ChatBase::common_params_for_connect);
  exports.function("get_last_error_msg", &ChatBase::get_last_error_msg);
  exports.function("get_session_type", [this](const Value& id) {
    require(!id.is_nil(), "session_id is nil!");
    return get_session_type(id_text(id, "session_id")).to_value();
  });
  exports.function("personal_session_id", &ChatBase::personal_session_id);
  exports.function("is_ignore_session", [this](std::string id) { return is_ignore_session(id); });
  exports.function("get_latest_session",
                   [this](std::string destination, Callback cb) { get_latest_session(destination, cb); });
  exports.function("get_msg", [this](std::string destination, const Value& session_id, const Value& options,
                                     Callback cb) { get_msg(destination, session_id, options, cb); });
  exports.function("set_msg_received",
                   [this](std::string destination, const Value& session_id, const Value& msg_id,
                          Callback cb) { set_msg_received(destination, session_id, msg_id, cb); });
  exports.function("get_agora_channel_token", &ChatBase::get_agora_channel_token);
  describe_requests(exports);
  describe_pushes(exports);
  exports.function("replace_msgs_user_info_before_cb", &ChatBase::replace_msgs_user_info_before_cb);
  exports.function("replace_latest_sessions_user_info_before_cb",
                   &ChatBase::replace_latest_sessions_user_info_before_cb);
  exports.function("replace_array_player_before_cb", &ChatBase::replace_array_player_before_cb);
  exports.function("replace_groups_user_info", &ChatBase::replace_groups_user_info);
  exports.function("replace_groups_player_info", &ChatBase::replace_groups_user_info);
  exports.function("_msgs_player_to_cache", &ChatBase::msgs_player_to_cache);
  exports.function("check_ret_fail", [this](Callback cb, const Value& reply, const Value& stat_type) {
    return check_ret_fail(cb, reply, stat_type.text_or(""));
  });
  exports.function("check_send_ret_fail", [this](Callback cb, const Value& reply, const Value& send_id) {
    return check_send_ret_fail(cb, reply, send_id);
  });
  exports.function("global_player_search", &ChatBase::global_player_search);
  exports.function("set_global_search_cb", &ChatBase::set_global_search_cb);
  describe_session_kinds(exports);
  exports.constant("SYSTEM_CHAT", "chat");
  exports.constant("SYSTEM_QUARVEL", "quarvel");
  exports.constant("GET_PLAYER_INFO_FAIL_CODE", GET_PLAYER_INFO_FAIL_CODE);
  exports.constant("GET_PLAYER_INFO_FAIL_MESSAGE", GET_PLAYER_INFO_FAIL_MSG);
  // A chat interface's table of notices: each member is optional.
  exports.function("register_server_init_handlers", [this](std::string destination, const Value& table) {
    const auto member = [&table](std::string_view name) -> std::function<void()> {
      const Value handler = table[name];
      if (!handler.is_callback()) return {};
      return [cb = handler.callback()] { cb(); };
    };
    register_server_init_handlers(destination, {.on_server_init_start = member("on_server_init_start"),
                                                .get_chat_token_start = member("get_chat_token_start"),
                                                .get_chat_token_end = member("get_chat_token_end")});
  });
  exports.function("unregister_server_init_handlers",
                   [this](std::string destination) { unregister_server_init_handlers(destination); });
  exports.function("call_on_server_init_start",
                   [this] { call_server_init(&ServerInitHandlers::on_server_init_start); });
  exports.function("call_get_chat_token_start",
                   [this] { call_server_init(&ServerInitHandlers::get_chat_token_start); });
  exports.function("call_get_chat_token_end",
                   [this] { call_server_init(&ServerInitHandlers::get_chat_token_end); });
}

void ChatBase::describe_session_kinds(Exports& exports) {
  exports.constant("TYPE_PERSONAL", TYPE_PERSONAL);
  exports.constant("TYPE_GROUP", TYPE_GROUP);
  exports.constant("TYPE_SYSTEM", TYPE_SYSTEM);
  exports.constant("SYSTEM_CHAT_GROUP", "chat_group");
  exports.constant("SYSTEM_FRIEND", "friend");
  exports.constant("SYSTEM_GAME", "game");
}

void ChatBase::describe_requests(Exports& exports) {
  using S = const std::string&;
  using V = const Value&;
  exports.function("get_latest_session_v2", [this](S to, Callback cb) { get_latest_session_v2(to, cb); });
  exports.function("get_msg_by_id", [this](S to, V session_id, V msg_ids, Callback cb) {
    get_msg_by_id(to, session_id, msg_ids, cb);
  });
  exports.function("set_msg_received_with_ts", [this](S to, V session_id, V ts, Callback cb) {
    set_msg_received_with_ts(to, session_id, ts, cb);
  });
  exports.function("get_player_latest_at_msgs",
                   [this](S to, Callback cb) { get_player_latest_at_msgs(to, cb); });
  exports.function("get_user_group_broker_info",
                   [this](S to, V query, Callback cb) { get_user_group_broker_info(to, query, cb); });
  exports.function("switch_group_id", [this](S to, V broker, V group_id, Callback cb) {
    switch_group_id(to, broker, group_id, cb);
  });
  exports.function("delete_msg", [this](S to, V session_id, V msg_ids, Callback cb) {
    delete_msg(to, session_id, msg_ids, cb);
  });
  exports.function("clean_session_msg", [this](S to, V session_id, V ts, Callback cb) {
    clean_session_msg(to, session_id, ts, cb);
  });
  exports.function("get_chat_config", [this](S to, Callback cb) { get_chat_config(to, cb); });
  exports.function("set_chat_config",
                   [this](S to, V config, Callback cb) { set_chat_config(to, config, cb); });
  exports.function("report_msg", &ChatBase::report_msg);
  exports.function("send_text_msg", [this](S to, V send_id, V text, V session_id, Callback cb, V at_list) {
    send_text_msg(to, send_id, text, session_id, at_list, cb);
  });
  exports.function("resend_text_msg",
                   [this](S to, V data, V send_id, Callback cb) { resend_text_msg(to, data, send_id, cb); });
  exports.function("send_rich_text_msg",
                   [this](S to, V send_id, V text, V extend_data, V session_id, Callback cb, V at_list) {
                     send_rich_text_msg(to, send_id, text, extend_data, session_id, cb, at_list);
                   });
  exports.function("resend_rich_text_msg", [this](S to, V data, V send_id, Callback cb) {
    resend_rich_text_msg(to, data, send_id, cb);
  });
  exports.function("send_resource_msg", [this](S to, V text, V res_type, V res_id, V extend_data,
                                               V session_id, V at_list, V send_id, Callback cb) {
    send_resource_msg(to, text, res_type, res_id, extend_data, session_id, at_list, send_id, cb);
  });
  exports.function("resend_resource_msg", [this](S to, V data, V send_id, Callback cb) {
    resend_resource_msg(to, data, send_id, cb);
  });
  exports.function("send_custom", [this](S to, V custom, V session_id, Callback cb, V at_list) {
    send_custom(to, custom, session_id, cb, at_list);
  });
  exports.function("send", [this](S to, V session_id, V content, V at_list, Callback cb) {
    return send(to, session_id, content, at_list, cb);
  });
  exports.function("get_my_groups", [this](S to, Callback cb) { get_my_groups(to, cb); });
  exports.function("get_group", [this](S to, V group_id, Callback cb) { get_group(to, group_id, cb); });
  exports.function("create_group", &ChatBase::create_group);
  exports.function("add_group_member", &ChatBase::add_group_member);
  exports.function("reply_add_group_member", &ChatBase::reply_add_group_member);
  exports.function("remove_group_member", &ChatBase::remove_group_member);
  exports.function("update_group", &ChatBase::update_group);
  exports.function("delete_group", &ChatBase::delete_group);
  exports.function("exit_group", &ChatBase::exit_group);
  exports.function("get_group_be_invited_history", &ChatBase::get_group_be_invited_history);
  exports.function("set_voice_channel_status", &ChatBase::set_voice_channel_status);
  exports.function("set_voice_channel_mode", &ChatBase::set_voice_channel_mode);
  exports.function("manage_voice_channel_status", &ChatBase::manage_voice_channel_status);
  exports.function("ignore", &ChatBase::ignore);
  exports.function("unignore", &ChatBase::unignore);
  exports.function("ignore_session", &ChatBase::ignore_session);
  exports.function("ignore_group_types", &ChatBase::ignore_group_types);
  exports.function("unignore_session", &ChatBase::unignore_session);
  exports.function("unignore_group_types", &ChatBase::unignore_group_types);
  exports.function("get_ignore_data", &ChatBase::get_ignore_data);
  exports.function("get_player_infos", &ChatBase::get_player_infos);
  exports.function("get_player_info", &ChatBase::get_player_info);
  for (const std::string_view name : {"get_player_infos_default_scene", "get_player_infos_chat_scene",
                                      "get_player_infos_bbs_scene", "get_player_infos_friend_scene"}) {
    exports.function(name, [this, name](V ids, Callback cb) { get_player_infos_at(name, ids, cb); });
  }
  for (const std::string_view name : {"get_player_info_default_scene", "get_player_info_chat_scene",
                                      "get_player_info_bbs_scene", "get_player_info_friend_scene"}) {
    exports.function(name, [this, name](V id, Callback cb) { get_player_info_at(name, id, cb); });
  }
  exports.function("player_search", &ChatBase::player_search);
  exports.function("get_friend_with_latest_session_v2", [this](S to, V rtype, V ext, Callback cb) {
    get_friend_with_latest_session_v2(to, rtype, ext, cb);
  });
  exports.function("get_friend_with_latest_session",
                   [this](Callback cb, S to) { get_friend_with_latest_session(cb, to); });
  exports.function("handle_global_search_resp", &ChatBase::handle_global_search_resp);
}

}  // namespace vuvodez
