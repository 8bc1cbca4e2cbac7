// The chat base's request wrappers: each sends one command and turns the reply into cb(true, ...) or
// cb(false, code, message).
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/player/player_info.h"

namespace vuvodez {

void ChatBase::send_text_msg(std::string_view destination, const Value& send_id, const Value& text,
                             const Value& session_id, const Value& at_list, Callback cb) {
  require(text.has_text() && !text.text().empty(), "text format wrong");
  require(!session_id.is_nil(), "session_id is nil!");
  use<ChatServer>().send_msg(
      destination, text, session_id, send_id,
      [this, cb, send_id](const Value& reply) {
        if (check_send_ret_fail(cb, reply, send_id)) return;
        cb(true, reply["session_id"], reply["msg_id"]);
      },
      at_list);
}

void ChatBase::get_latest_session(std::string_view destination, Callback cb) {
  use<ChatServer>().get_latest_session(destination, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_latest_session")) return;
    const Value sessions = reply["sessions"].is_table() ? reply["sessions"] : list();
    replace_latest_sessions_user_info_before_cb(
        sessions, Callback([this, cb](const Value& filled) {
          for (const Value& session : filled.items()) {
            const std::string id = session["session_info"]["id"].text_or("");
            if (get_session_type(id).type == TYPE_SYSTEM) continue;
            const bool ignored = is_ignore_session(id);
            session["session_info"].set("is_ignore", ignored);
            for (const Value& last : session["last_msgs"].items()) last.set("is_ignore", ignored);
          }
          cb(true, filled);
        }),
        Callback([cb] { cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG); }));
  });
}

void ChatBase::get_msg(std::string_view destination, const Value& session_id, const Value& options,
                       Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  const auto on_reply = [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_session_msg")) return;
    const Value messages = reply["msgs"].is_table() ? reply["msgs"] : list();
    for (const Value& message : messages.items()) {
      message.set("is_ignore", is_ignore_session(message["session_id"].text_or("")));
    }
    replace_msgs_user_info_before_cb(
        messages, Callback([cb](const Value& filled) { cb(true, filled); }),
        Callback([cb] { cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG); }));
  };
  use<ChatServer>().get_msg(destination, session_id, options["direction"], options["max_msg_count"],
                            options["ts"], on_reply, options["msg_id"]);
}

void ChatBase::get_msg_by_id(std::string_view destination, const Value& session_id, const Value& msg_ids,
                             Callback cb) {
  require(!session_id.is_nil(), "session_id is nil!");
  use<ChatServer>().get_msg_by_id(destination, session_id, msg_ids, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "get_session_msg")) return;
    const Value messages = reply["msgs"].is_table() ? reply["msgs"] : list();
    for (const Value& message : messages.items()) {
      message.set("is_ignore", is_ignore_session(message["session_id"].text_or("")));
    }
    replace_msgs_user_info_before_cb(
        messages, Callback([cb](const Value& filled) { cb(true, filled); }),
        Callback([cb] { cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG); }));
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

void ChatBase::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  require(static_cast<bool>(cb), "cb is nil!");
  use<ChatServer>().get_agora_channel_token(group_id, versions, [this, cb](const Value& reply) {
    if (!check_ret_fail(cb, reply, "get_agora_channel_token")) cb(true, reply);
  });
}

void ChatBase::set_voice_channel_status(const Value& group_id, const Value& status, const Value& mute,
                                        const Value& voice_user_id, const Value& channel_info, Callback cb) {
  use<ChatServer>().set_voice_channel_status(group_id, status, mute, voice_user_id, channel_info,
                                             [this, cb](const Value& reply) {
                                               if (!check_ret_fail(cb, reply, "set_voice_channel_status"))
                                                 cb(true);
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
  use<ChatServer>().ignore(ignore_data, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "ignore")) return;
    use<ChatCache>().set_ignore_data(reply["ignore_data"]);
    cb(true, use<ChatCache>().get_ignore_data());
  });
}

void ChatBase::unignore(const Value& unignore_data, Callback cb) {
  use<ChatServer>().unignore(unignore_data, [this, cb](const Value& reply) {
    if (check_ret_fail(cb, reply, "unignore")) return;
    use<ChatCache>().set_ignore_data(reply["ignore_data"]);
    cb(true, use<ChatCache>().get_ignore_data());
  });
}

void ChatBase::ignore_session(const Value& session_ids, Callback cb) {
  ignore(ignore_settings("sessions", session_ids), cb);
}

void ChatBase::ignore_group_types(const Value& group_types, Callback cb) {
  ignore(ignore_settings("group_types", group_types), cb);
}

void ChatBase::unignore_session(const Value& session_ids, Callback cb) {
  unignore(ignore_settings("sessions", session_ids), cb);
}

void ChatBase::unignore_group_types(const Value& group_types, Callback cb) {
  unignore(ignore_settings("group_types", group_types), cb);
}

void ChatBase::global_player_search(const Value& search_data, const Value& options, Callback cb) {
  use<PlayerInfo>().global_player_search(
      search_data, options, Callback([this, cb](bool ok, const Value& search_id, const Value& region_count) {
        if (!ok) return void(cb(false, search_id, region_count));
        state_searches().put(search_id,
                             map({{"region_count", region_count}, {"unreach_count", region_count}}));
        cb(true, search_id, region_count);
      }));
}

void ChatBase::set_global_search_cb(Callback cb) { global_search_cb_ = std::move(cb); }

void ChatBase::handle_global_search_resp(const Value& data) {
  const Value search = state_searches().get(data["search_id"]);
  if (!search.is_table()) return;
  const int64_t remaining = search["unreach_count"].integer_or(0) - 1;
  if (remaining <= 0) {
    state_searches().put(data["search_id"], Value());
  } else {
    search.set("unreach_count", remaining);
  }
  if (global_search_cb_)
    global_search_cb_(data["region"], data["player_info_list"], std::max<int64_t>(remaining, 0));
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
  exports.function("get_session_type", [this](std::string id) { return get_session_type(id); });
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
  exports.function("replace_msgs_user_info_before_cb", &ChatBase::replace_msgs_user_info_before_cb);
  exports.function("replace_latest_sessions_user_info_before_cb",
                   &ChatBase::replace_latest_sessions_user_info_before_cb);
  exports.function("replace_array_player_before_cb", &ChatBase::replace_array_player_before_cb);
  exports.function("replace_groups_user_info", &ChatBase::replace_groups_user_info);
  exports.function("replace_groups_player_info", &ChatBase::replace_groups_user_info);
  exports.function("global_player_search", &ChatBase::global_player_search);
  exports.function("set_global_search_cb", &ChatBase::set_global_search_cb);
  exports.constant("TYPE_PERSONAL", TYPE_PERSONAL);
  exports.constant("TYPE_GROUP", TYPE_GROUP);
  exports.constant("GET_PLAYER_INFO_FAIL_CODE", GET_PLAYER_INFO_FAIL_CODE);
}

}  // namespace vuvodez
