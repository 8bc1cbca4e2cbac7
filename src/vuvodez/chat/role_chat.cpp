#include "vuvodez/chat/role_chat.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/realtime_msg.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat";
constexpr std::string_view kHere = DESTINATION::PLAYER;

Value login_result() { return map({{"destination", kHere}}); }

}  // namespace

RoleChat::RoleChat(Sdk& sdk) : Module(sdk) {}
RoleChat::~RoleChat() = default;

void RoleChat::load() {
  use<Topics>().subscribe(topic::chat::UPDATE_STATE,
                          Callback([this](const Value& state, const Value& result) {
                            if (!state.is_text()) return;
                            if ((state == chat_state::LOGIN_SUCC || state == chat_state::LOGIN_FAIL) &&
                                result["destination"] != kHere) {
                              return;
                            }
                            state_ = state.text();
                          }));
}

// --- Life cycle ---

void RoleChat::init(const Value& handlers, const Value& auto_login, const Value& retry_times) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "init", "high");
  use<ChatCallbackManager>().register_callback(kHere, handlers);
  real_init(auto_login, retry_times);
}

void RoleChat::real_init(const Value& auto_login, const Value& retry_times) {
  use<ChatPushDispatcher>().register_chat_handlers(
      kHere, [this](const Value& header, const Value& body) { route(header, body); });
  if (!server_handlers_) {
    auto handlers = std::make_shared<ServerHandlers>();
    handlers->on_connect_start = [] {};
    handlers->on_connecting = [] {};
    handlers->on_connected = [this] { start_login(); };
    handlers->on_connect_error = [this](const std::string&) { login_succ_ = false; };
    handlers->on_disconnect = [this] { login_succ_ = false; };
    handlers->on_error = [this](const std::string&, int64_t) { login_succ_ = false; };
    server_handlers_ = handlers;
  }
  use<ChatPushDispatcher>().register_server_handlers(server_handlers_);
  use<RealtimeMsg>().init();
  ChatBase& base = use<ChatBase>();
  base.init(auto_login, retry_times);
  base.register_server_init_handlers(kHere, {.on_server_init_start = [this] { login_succ_ = false; },
                                             .get_chat_token_start =
                                                 [this] {
                                                   get_chat_token_process_ = true;
                                                   use<Log>().debug(kTag, "exec get_chat_token_start");
                                                 },
                                             .get_chat_token_end =
                                                 [this] {
                                                   get_chat_token_process_ = false;
                                                   use<Log>().debug(kTag, "exec get_chat_token_end");
                                                 }});
  use<ChatServer>().register_rpc_call_handlers(kHere, [this] { return login_succ_; });
  use<Topics>().subscribe("voice_channel_status_update",
                          Callback([this](const Value& group_id, const Value& status, const Value& mute,
                                          const Value& voice_user_id, const Value& channel_info) {
                            use<ChatBase>().set_voice_channel_status(group_id, status, mute, voice_user_id,
                                                                     channel_info, {});
                          }));
}

void RoleChat::tick() { use<ChatBase>().tick(); }

void RoleChat::start_login() {
  if (logining_) return use<Log>().debug(kTag, "is_logining and return");
  logining_ = true;
  const Generation::Mark connection = closes_.mark();
  use<ChatBase>().login(kHere, [this, connection](const Value& reply) {
    logining_ = false;
    on_login(reply, connection);
  });
}

void RoleChat::on_login(const Value& reply, Generation::Mark connection) {
  ChatBase& base = use<ChatBase>();
  ChatStates& states = use<ChatStates>();
  ChatJf& jf = use<ChatJf>();
  const auto fail = [&](const Value& code, const Value& message, std::string_view cause) {
    login_succ_ = false;
    states.publish(chat_state::LOGIN_FAIL, login_result());
    base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN, {false, code, message});
    jf.login_fail(cause, map({{"ret_code", code}}));
    // A login that the game's close or logout cut off is not retried.
    if (connection.is_current()) re_login_on_fail();
  };
  if (reply["code"] != 0) {
    return fail(reply["code"], reply["message"].or_else(""), ChatJf::LOGIN_FAIL_CAUSE_BY_RPC);
  }
  use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result start");
  const Value groups = reply["groups"].is_table() ? reply["groups"] : list();
  base.check_groups_with_login_result(
      kHere, reply,
      Callback([this, reply, groups, connection](bool ok, const Value& code, const Value& message) {
        ChatBase& base = use<ChatBase>();
        if (!ok) {
          use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result fail");
          login_succ_ = false;
          use<ChatStates>().publish(chat_state::LOGIN_FAIL, login_result());
          base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN, {false, code, message});
          use<ChatJf>().login_fail(ChatJf::LOGIN_FAIL_CAUSE_BY_CHECK_GROUPS,
                                   map({{"ret_code", reply["code"]}}));
          if (connection.is_current()) re_login_on_fail();
          return;
        }
        use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result succ");
        login_succ_ = true;
        use<ChatStates>().publish(chat_state::LOGIN_SUCC, login_result());
        if (groups.empty()) use<ChatJf>().login_result_group_empty(map({{"ret_code", reply["code"]}}));
        base.reset_retry_connect_index();
        base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN,
                                  {true, map({{"groups", groups}, {"ignore_data", reply["ignore_data"]}})});
        Voice& voice = use<Voice>();
        const Value channel = voice.get_curr_channel_id();
        if (!channel.is_nil()) {
          base.set_voice_channel_status(channel, voice.get_voice_status(), voice.get_mute_local_value(),
                                        voice.get_curr_voice_user_id(), {}, {});
        }
        use<Log>().debug(kTag, "chat_connect: callback on_login succ =====================end");
      }));
  base.get_common_scene();
}

void RoleChat::re_login_on_fail() {
  use<Log>().debug(kTag, "chat_connect: re_login_on_fail start");
  Profile& profile = use<Profile>();
  const Value account_token = use<Gateway>().user_info()["token"];
  const Value player_token = profile.get_player_token();
  const int64_t expiry = profile.get_player_token_body()["expire_time"].integer_or(0);
  if (!account_token.has_text() || account_token.text().empty() || !player_token.has_text() ||
      player_token.text().empty() || expiry < use<ServerTime>().time()) {
    return use<ChatStates>().publish(chat_state::NO_PLAYER_TOKEN);
  }
  use<ChatBase>().retry_connect();
}

void RoleChat::login() {
  if (use<ChatBase>().auto_login()) return;
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "login", "high");
  ChatBase& base = use<ChatBase>();
  if (get_chat_token_process_) {
    use<Stat>().stat_error_with_limit("vuvodez_chat",
                                      "mivo_chat_server_rpc_call_repeat_login_on_get_chat_token",
                                      "mivo_chat_server_rpc_call", "chat_err_repeat_login_on_get_chat_token");
    base.callback_destination(
        kHere, HANDLER_NAME::ON_LOGIN,
        {false, CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_GET_CHAT_TOKEN, "repeat login when get chat token"});
    return;
  }
  if (login_succ_) {
    use<Stat>().stat_error_with_limit("vuvodez_chat", "mivo_chat_server_rpc_call_repeat_login_on_succ",
                                      "mivo_chat_server_rpc_call", "chat_err_repeat_login_on_succ");
    base.callback_destination(
        kHere, HANDLER_NAME::ON_LOGIN,
        {false, CHAT_ERROR_CODES::CODE_REPEAT_LOGIN_ON_LOGIN_SUCC, "repeat login when login succ"});
    use<ApiLog>().info(use<ChatLogUtil>().header(), kTag, "repeat_login_on_login_succ", "chat_login", map());
    return;
  }
  base.retry_connect();
}

void RoleChat::retry_connect() { use<ChatBase>().retry_connect(); }

void RoleChat::close() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "close", "low");
  closes_.advance();
  use<ChatBase>().reset_retry_connect_index();
  use<ChatStates>().publish(chat_state::USER_CLOSE);
  login_succ_ = false;
  re_send_id_.clear();
  use<ChatBase>().close();
}

void RoleChat::logout() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "logout", "high");
  closes_.advance();
  login_succ_ = false;
  use<ChatBase>().logout();
}

std::string RoleChat::get_last_error_msg() const { return use<ChatBase>().get_last_error_msg(); }

// --- Requests ---

void RoleChat::get_msg(const Value& session_id, const Value& options, Callback cb) {
  use<ChatBase>().get_msg(
      kHere, session_id, options.is_table() ? options : map(), Callback([this, cb](Args results) {
        if (!results[0].truthy()) {
          use<ChatJf>().get_msg_fail(kHere, map({{"code", results[1]}, {"msg", results[2]}}));
        }
        cb.apply(results);
      }));
}

void RoleChat::set_msg_received(const Value& session_id, const Value& msg_id, Callback cb) {
  use<ChatBase>().set_msg_received(kHere, session_id, msg_id, cb);
}

void RoleChat::set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb) {
  use<ChatBase>().set_msg_received_with_ts(kHere, session_id, ts, cb);
}

void RoleChat::get_latest_session(Callback cb) {
  use<ChatBase>().get_latest_session(
      kHere, Callback([this, cb](Args results) {
        if (!results[0].truthy()) {
          use<ChatJf>().get_latest_session_fail(
              kHere, map({{"api_version", 1}, {"code", results[1]}, {"msg", results[2]}}));
        }
        cb.apply(results);
      }));
}

void RoleChat::send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list) {
  const std::string send_id = use<ChatServer>().send_id();
  re_send_id_[send_id] = map({{"text", text}, {"session_id", session_id}, {"at_list", at_list}});
  use<ChatBase>().send_text_msg(
      kHere, send_id, text, session_id, at_list, Callback([this, cb, send_id](Args results) {
        if (results[0].truthy()) {
          re_send_id_.erase(send_id);
        } else {
          use<ChatJf>().send_msg_fail(
              kHere, map({{"method", "send_text_msg"}, {"code", results[1]}, {"msg", results[2]}}));
        }
        cb.apply(results);
      }));
}

void RoleChat::resend_text_msg(const Value& send_id, Callback cb) {
  const std::string id = to_text(send_id);
  const auto found = re_send_id_.find(id);
  if (found == re_send_id_.end()) {
    cb(false, -1, concat("resend_text_msg error! send data not found, send_id = ", id));
    return;
  }
  const Value record = found->second;
  use<ChatBase>().send_text_msg(kHere, send_id, record["text"], record["session_id"], record["at_list"],
                                Callback([this, cb, id](Args results) {
                                  if (results[0].truthy()) re_send_id_.erase(id);
                                  cb.apply(results);
                                }));
}

void RoleChat::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  use<ChatBase>().get_agora_channel_token(group_id, versions, cb);
}

void RoleChat::set_voice_channel_status(const Value& group_id, const Value& status,
                                        const Value& mute_local_value, const Value& voice_user_id,
                                        const Value& channel_info, Callback cb) {
  use<ChatBase>().set_voice_channel_status(group_id, status, mute_local_value, voice_user_id, channel_info,
                                           cb);
}

std::function<void(const Value&)> RoleChat::answer(Callback cb, std::string_view stat_name,
                                                   std::string_view field) {
  return [this, cb, stat = std::string(stat_name), name = std::string(field)](const Value& reply) {
    if (use<ChatBase>().check_ret_fail(cb, reply, stat)) return;
    if (name.empty()) return void(cb(true));
    cb(true, name == "*" ? reply : reply[name]);
  };
}

void RoleChat::create_group(const Value& members, const Value& invite_msg, const Value& group_name,
                            Callback cb) {
  use<ChatServer>().create_group(members, invite_msg, group_name, answer(cb, "create_group", "group_id"));
}

void RoleChat::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id,
                                Callback cb) {
  use<ChatServer>().add_group_member(adds, invite_msg, group_id, answer(cb, "add_group_member", "group_id"));
}

void RoleChat::reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                                      const Value& inviter_or_cb, Callback cb) {
  // The older form passes the callback fourth and names no inviter.
  const Callback given = inviter_or_cb.is_callback() ? inviter_or_cb.callback() : cb;
  const Value inviter = inviter_or_cb.is_callback() ? Value() : inviter_or_cb;
  use<ChatServer>().reply_add_group_member(reply_msg, is_agree, group_id,
                                           answer(given, "reply_add_group_member", "group_id"), inviter);
}

void RoleChat::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                                   Callback cb) {
  use<ChatServer>().remove_group_member(removes, remove_msg, group_id,
                                        answer(cb, "remove_group_member", "group_id"));
}

void RoleChat::update_group(const Value& info, const Value& group_id, Callback cb) {
  require(!info.is_nil(), "info is nil!");
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().update_group(info, group_id, answer(cb, "update_group", "group_id"));
}

void RoleChat::delete_group(const Value& group_id, Callback cb) {
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().delete_group(group_id, answer(cb, "delete_group", "group_id"));
}

void RoleChat::exit_group(const Value& group_id, Callback cb) {
  require(!group_id.is_nil(), "group_id is nil!");
  use<ChatServer>().exit_group(group_id, answer(cb, "exit_group", "group_id"));
}

void RoleChat::delete_msg(const Value& session_id, const Value& msg_ids, Callback cb) {
  use<ChatServer>().delete_msg(kHere, session_id, msg_ids, answer(cb, "delete_msg"));
}

void RoleChat::clean_session_msg(const Value& session_id, const Value& ts, Callback cb) {
  use<ChatServer>().clean_session_msg(kHere, session_id, ts, answer(cb, "clean_session_msg"));
}

void RoleChat::get_chat_config(Callback cb) {
  use<ChatServer>().get_chat_config(kHere, answer(cb, "get_chat_config", "config"));
}

void RoleChat::set_chat_config(const Value& chat_config, Callback cb) {
  use<ChatServer>().set_chat_config(kHere, chat_config, answer(cb, "set_chat_config", "config"));
}

void RoleChat::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                          const Value& msg_id, Callback cb) {
  use<ChatServer>().report_msg(report_type_id, report_desc, session_id, msg_id,
                               answer(cb, "report_msg", "*"));
}

void RoleChat::get_player_latest_at_msgs(Callback cb) {
  use<ChatServer>().get_player_latest_at_msgs(kHere, answer(cb, "", "msgs"));
}

void RoleChat::send_custom(const Value& custom, const Value& session_id, Callback cb, const Value& at_list) {
  require(custom.is_table(), "custom should be table");
  use<ChatServer>().send_custom(
      kHere, custom, session_id,
      [this, cb](const Value& reply) {
        if (use<ChatBase>().check_ret_fail(cb, reply, "send_custom")) return;
        cb(true, reply["session_id"], reply["msg_id"]);
      },
      at_list);
}

Value RoleChat::get_session_type(const Value& session_id) {
  return use<ChatBase>().get_session_type(to_text(session_id)).to_value();
}

std::string RoleChat::personal_session_id(const Value& player_id) {
  return use<ChatBase>().personal_session_id(player_id);
}

Value RoleChat::get_my_groups() { return use<ChatCache>().get_all_groups(); }

Value RoleChat::get_group(const Value& group_id) { return use<ChatCache>().get_group(group_id); }

// --- Pushes ---

void RoleChat::deliver(std::string_view name, Args args) {
  use<ChatBase>().callback_destination(kHere, name, args);
}

void RoleChat::route(const Value& header, const Value& body) {
  const Value method = header["method"];
  if (method.has_text()) return route_method(method.text(), body);
  const std::string cmd = body["cmd"].text_or("");
  ChatBase& base = use<ChatBase>();
  if (cmd == "info_msg") {
    base.process_info_msg(body["msgs"].is_list() ? body["msgs"] : list(),
                          Callback([this](const Value& buckets) { deliver_info_msg(buckets); }));
  } else if (cmd == "info_offline") {
    base.reset_retry_connect_index();
    use<ChatStates>().publish(chat_state::SERVER_OFFLINE);
    login_succ_ = false;
    base.close();
    deliver(HANDLER_NAME::INFO_OFFLINE, {body["type"], body["msg"].or_else("")});
  } else if (cmd == "info_create_group") {
    base.process_create_group_msg(kHere, body, Callback([this](const Value& group) {
                                    deliver(HANDLER_NAME::INFO_CREATE_GROUP, {group});
                                  }));
  } else if (cmd == "info_update_group") {
    base.process_update_group(
        body, Callback([this](const Value& group) { deliver(HANDLER_NAME::INFO_UPDATE_GROUP, {group}); }));
  } else if (cmd == "info_delete_group") {
    base.process_delete_group(kHere, body, Callback([this](const Value& push) {
                                deliver(HANDLER_NAME::INFO_DELETE_GROUP,
                                        {push["group_id"], map({{"reason", push["reason"]},
                                                                {"message", push["message"].or_else("")}})});
                              }));
  } else if (cmd == "info_voice_channel_user_change") {
    base.process_voice_channel_user_change(body, Callback([this](const Value& push) {
                                             deliver(HANDLER_NAME::INFO_VOICE_CHANNEL_USER_CHANGE, {push});
                                           }));
  } else if (cmd == "info_remove_group_member") {
    base.process_remove_group_member(
        body, Callback([this](const Value& push) {
          deliver(HANDLER_NAME::INFO_REMOVE_GROUP_MEMBER,
                  {push["group_id"], map({{"removes", push["removes"]},
                                          {"remove_type", push["remove_type"]},
                                          {"message", push["message"].or_else("")}})});
        }));
  } else if (cmd == "info_add_invited_member" || cmd == "info_add_group_member") {
    const bool invited = cmd == "info_add_invited_member";
    const std::string field = invited ? "add_invited_member_infos" : "add_member_infos";
    const Value entries = body[field].is_list() ? body[field] : list();
    base.replace_array_player_before_cb(
        entries, Callback([this, body, field, invited](const Value& filled) {
          deliver(invited ? HANDLER_NAME::INFO_ADD_INVITED_MEMBER : HANDLER_NAME::INFO_ADD_GROUP_MEMBER,
                  {body["group_id"], map({{field, filled}})});
        }),
        Callback([] {}));
  } else if (cmd == "info_update_session") {
    deliver(HANDLER_NAME::INFO_UPDATE_SESSION, {body});
  }
}

void RoleChat::deliver_info_msg(const Value& buckets) {
  use<ChatBase>().fill_chat_group_invite_msgs(buckets["chat_group"],
                                              Callback([this](bool, const Value& invitations) {
                                                deliver(HANDLER_NAME::INFO_GROUP_INVITED, {invitations});
                                              }));
  const auto deliver_list = [&](std::string_view bucket, std::string_view name) {
    const Value messages = buckets[bucket];
    if (messages.is_table() && !messages.empty()) deliver(name, {messages});
  };
  deliver_list("system_chat", HANDLER_NAME::INFO_SYSTEM_CHAT);
  use<ChatBase>().deliver_friend_msgs(kHere, buckets["friend"]);
  deliver_list("system", HANDLER_NAME::INFO_SYSTEM_MSG);
  deliver_list("chat_msg", HANDLER_NAME::INFO_CHAT_MSG);
  deliver_list("personal_msg", HANDLER_NAME::INFO_PERSONAL_MSG);
  deliver_list("group_msg", HANDLER_NAME::INFO_GROUP_MSG);
  deliver_list("quarvel", HANDLER_NAME::INFO_QUARVEL_MSG);
  for (const Value& group : buckets["group"].items()) deliver(HANDLER_NAME::INFO_UPDATE_GROUP, {group});
}

void RoleChat::route_method(std::string_view method, const Value& data) {
  const std::vector<std::string> pieces = split(method, '.');
  if (method == "mail_update_push") return deliver(HANDLER_NAME::INFO_MAIL_UPDATE_PUSH, {data});
  if (method.starts_with("search")) {
    if (pieces.size() > 1 && pieces[1] == "global_search_resp")
      use<ChatBase>().handle_global_search_resp(data);
    return;
  }
  if (pieces.size() != 4) return;
  const std::string& api = pieces[2];
  if (method.starts_with("follow")) {
    for (const auto& [name, handler] : {std::pair{"follow_add", HANDLER_NAME::INFO_FOLLOW_ADD},
                                        std::pair{"follow_be_add", HANDLER_NAME::INFO_FOLLOW_BE_ADD},
                                        std::pair{"follow_del", HANDLER_NAME::INFO_FOLLOW_DEL},
                                        std::pair{"follow_be_del", HANDLER_NAME::INFO_FOLLOW_BE_DEL}}) {
      if (api == name) return deliver(handler, {data});
    }
    return;
  }
  if (method.starts_with("favor")) {
    if (api == "favor_change") deliver(HANDLER_NAME::INFO_FAVOR_CHANGE, {data});
    return;
  }
  if (method.starts_with("follow") && api == "follow_info_change") {
    return use<ChatBase>().process_friend_player_info_change(
        data, Callback([this](bool, const Value& changed) {
          deliver(HANDLER_NAME::INFO_FOLLOW_INFO_CHANGE, {changed});
        }));
  }
  if (!method.starts_with("friend")) return;
  ChatBase& base = use<ChatBase>();
  const std::string& kind = pieces[3];
  const auto to_game = [this](std::string_view name) {
    return Callback([this, name = std::string(name)](bool ok, const Value& entries) {
      if (ok) deliver(name, {entries});
    });
  };
  if (base.route_channel_friend(kHere, api, kind, data)) return;
  if (kind != "player") return;
  if (api == "friend_add")
    return base.process_player_friend_add(data, to_game(HANDLER_NAME::INFO_FRIEND_ADD));
  if (api == "friend_del")
    return base.process_player_friend_del(data, to_game(HANDLER_NAME::INFO_FRIEND_DEL));
  if (api == "friend_apply")
    return base.process_friend_player_apply(data, to_game(HANDLER_NAME::INFO_FRIEND_APPLY));
  if (api == "friend_info_change") {
    return base.process_friend_player_info_change(data, to_game(HANDLER_NAME::INFO_FRIEND_INFO_CHANGE));
  }
  if (api == "friend_apply_refuse") return deliver(HANDLER_NAME::INFO_FRIEND_APPLY_REFUSE, {data});
  if (api == "friend_apply_delete") return deliver(HANDLER_NAME::INFO_FRIEND_APPLY_DELETE, {data});
}

// --- Exports ---

void RoleChat::describe(Exports& exports) {
  exports.function("init", [this](const Value& handlers, const Value& auto_login, const Value& retry_times) {
    init(handlers, auto_login, retry_times);
  });
  exports.function("real_init", &RoleChat::real_init);
  exports.function("tick", &RoleChat::tick);
  exports.function("login", &RoleChat::login);
  exports.function("logout", &RoleChat::logout);
  exports.function("retry_connect", &RoleChat::retry_connect);
  exports.function("close", &RoleChat::close);
  exports.function("get_status", [this] { return state_; });
  exports.function("is_login_succ", &RoleChat::is_login_succ);
  exports.function("get_last_error_msg", &RoleChat::get_last_error_msg);
  exports.function("get_msg", &RoleChat::get_msg);
  exports.function("set_msg_received", &RoleChat::set_msg_received);
  exports.function("set_msg_received_with_ts", &RoleChat::set_msg_received_with_ts);
  exports.function("get_latest_session", &RoleChat::get_latest_session);
  exports.function("send_text_msg", &RoleChat::send_text_msg);
  exports.function("resend_text_msg", &RoleChat::resend_text_msg);
  exports.function("get_agora_channel_token", &RoleChat::get_agora_channel_token);
  exports.function("set_voice_channel_status", &RoleChat::set_voice_channel_status);
  exports.function("get_session_type", &RoleChat::get_session_type);
  exports.function("create_group", &RoleChat::create_group);
  exports.function("add_group_member", &RoleChat::add_group_member);
  exports.function("reply_add_group_member", &RoleChat::reply_add_group_member);
  exports.function("remove_group_member", &RoleChat::remove_group_member);
  exports.function("update_group", &RoleChat::update_group);
  exports.function("delete_group", &RoleChat::delete_group);
  exports.function("exit_group", &RoleChat::exit_group);
  exports.function("delete_msg", &RoleChat::delete_msg);
  exports.function("clean_session_msg", &RoleChat::clean_session_msg);
  exports.function("get_chat_config", &RoleChat::get_chat_config);
  exports.function("set_chat_config", &RoleChat::set_chat_config);
  exports.function("report_msg", &RoleChat::report_msg);
  exports.function("get_player_latest_at_msgs", &RoleChat::get_player_latest_at_msgs);
  exports.function("send_custom", &RoleChat::send_custom);
  exports.function("personal_session_id", &RoleChat::personal_session_id);
  exports.function("get_my_groups", [this](Callback cb) { cb(true, get_my_groups()); });
  exports.function("get_group",
                   [this](const Value& group_id, Callback cb) { cb(true, get_group(group_id)); });
  exports.function("get_ignore_data", [this] { return use<ChatCache>().get_ignore_data(); });
  exports.function("is_ignore_session",
                   [this](std::string id) { return use<ChatCache>().is_ignore_session(id); });
  exports.function("ignore", [this](const Value& data, Callback cb) { use<ChatBase>().ignore(data, cb); });
  exports.function("unignore",
                   [this](const Value& data, Callback cb) { use<ChatBase>().unignore(data, cb); });
  exports.function("ignore_session",
                   [this](const Value& ids, Callback cb) { use<ChatBase>().ignore_session(ids, cb); });
  exports.function("unignore_session",
                   [this](const Value& ids, Callback cb) { use<ChatBase>().unignore_session(ids, cb); });
  exports.function("ignore_group_types", [this](const Value& types, Callback cb) {
    use<ChatBase>().ignore_group_types(types, cb);
  });
  exports.function("unignore_group_types", [this](const Value& types, Callback cb) {
    use<ChatBase>().unignore_group_types(types, cb);
  });
  exports.function("set_global_search_cb", [this](Callback cb) { use<ChatBase>().set_global_search_cb(cb); });
  exports.constant("TYPE_PERSONAL", ChatBase::TYPE_PERSONAL);
  exports.constant("TYPE_GROUP", ChatBase::TYPE_GROUP);
  exports.constant("TYPE_SYSTEM", ChatBase::TYPE_SYSTEM);
  exports.constant("SYSTEM_CHAT_GROUP", "chat_group");
  exports.constant("SYSTEM_FRIEND", "friend");
  exports.constant("SYSTEM_GAME", "game");
}

}  // namespace vuvodez
