/*
 * Gives the game its chat functions for the player's role: it connects and logs in, sends requests
 * and turns server pushes into the game's handlers. real_init registers the handlers that drive
 * the rest: a connection starts the login, on_login checks the reply and the groups, and the
 * outcome reaches the game as ON_LOGIN. Requests go to ChatBase or to functions_, which do the
 * work behind them. Pushes enter through route, which picks a branch by method or command and ends
 * in deliver or deliver_bucket. login_succ_, logining_ and the marks of closes_ keep late answers
 * of an ended connection from disturbing a newer one.
 */
#include "vuvodez/chat/role_chat.h"

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_socket.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/realtime_msg.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat";
constexpr std::string_view kHere = DESTINATION::PLAYER;

// Payload of the LOGIN_SUCC and LOGIN_FAIL states; it names the destination so that a subscriber
// can tell whose login it was.
Value login_result() { return map({{"destination", kHere}}); }

}  // namespace

RoleChat::RoleChat(Sdk& sdk)
    : Module(sdk), functions_(sdk, kHere, kTag, ChatFunctions::PageRecords::kPerBlock) {}
RoleChat::~RoleChat() = default;

// Hands state_ to functions_. No method here assigns it afterwards; get_status just returns it.
void RoleChat::load() { functions_.follow_state(state_); }

// --- Life cycle ---

void RoleChat::init(const Value& handlers, const Value& auto_login, const Value& retry_times) {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "init", "high");
  // The game's handlers are registered before real_init, so whatever the setup sets off already
  // finds them.
  use<ChatCallbackManager>().register_callback(kHere, handlers);
  real_init(auto_login, retry_times);
}

// May run more than once. The server handlers and both topic callbacks are created on the first
// run and registered again on later ones, so a repeat adds no second copy of them. It is also
// exported by itself, for a caller that registers no handlers here.
void RoleChat::real_init(const Value& auto_login, const Value& retry_times) {
  use<ChatPushDispatcher>().register_chat_handlers(kHere, [this](const Value& header, const Value& body) {
    // Remembered before routing, so that handlers() can recognise this push if the game passes the
    // same header in again.
    dispatched_header_ = header;
    route(header, body);
  });
  if (!server_handlers_) {
    auto handlers = std::make_shared<ServerHandlers>();
    // The role has nothing to do in the two early stages; the work starts with on_connected.
    handlers->on_connect_start = [] {};
    handlers->on_connecting = [] {};
    // The login request hangs on the connection and not on login() itself, so first connections
    // and reconnections take the same path.
    handlers->on_connected = [this] { start_login(); };
    handlers->on_connect_error = [this](const std::string&) { on_connect_error(); };
    // A lost connection ends the login as well. Only the flag changes here: no handler of the game
    // is called and no retry is started.
    handlers->on_disconnect = [this] { set_login_succ(false); };
    handlers->on_error = [this](const std::string&, int64_t) { set_login_succ(false); };
    server_handlers_ = handlers;
  }
  use<ChatPushDispatcher>().register_server_handlers(server_handlers_);
  use<RealtimeMsg>().init();
  ChatBase& base = use<ChatBase>();
  base.init(auto_login, retry_times);
  base.register_server_init_handlers(kHere, server_init_handlers());
  use<ChatServer>().register_rpc_call_handlers(kHere, [this] { return on_check_rpc_call_start(); });
  if (!voice_status_sync_) {
    // Each voice status published on the topic is sent on to the server. Nobody waits for the
    // answer, hence the empty callback.
    voice_status_sync_ = Callback([this](const Value& group_id, const Value& status, const Value& mute,
                                         const Value& voice_user_id, const Value& channel_info) {
      set_voice_channel_status(group_id, status, mute, voice_user_id, channel_info, {});
    });
  }
  // The same subscriber each time: a later init does not send each voice status again.
  use<Topics>().subscribe("voice_channel_status_update", voice_status_sync_);
  // Without automatic login the role starts no login: the game's own login is what hears the failure.
  if (!role_set_) {
    // Automatic login is looked up when the topic fires, not when the callback is built, so a
    // later init with another setting is respected.
    role_set_ = Callback([this] {
      if (use<ChatBase>().auto_login()) refuse_login_without_profile();
    });
  }
  use<Topics>().subscribe(topic::quarvel::SET_PLAYER_INFO, role_set_);
}

// Chat logs in with the player token that only the profile service fetches: without it the role never comes
// online, and the game hears so at the next tick instead of waiting for ever, never inside its own call.
void RoleChat::refuse_login_without_profile() {
  if (use<Profile>().is_initialised_or_chained()) return;
  use<Log>().error(kTag, "chat_connect: tesh is not initialised, so the role never gets a player token");
  use<HostCalls>().at_next_tick([this] {
    use<ChatBase>().callback_destination(
        kHere, HANDLER_NAME::ON_LOGIN,
        {false, CHAT_ERROR_CODES::CODE_PLAYER_TOKEN_NIL, "player token is nil: tesh not init"});
  });
}

// A host that lacks a socket function never connects, and the chat base does not retry: the login that the
// attempt was for fails now.
void RoleChat::on_connect_error() {
  // An ordinary connection error does no more than this. Only a host that lacks a function goes on
  // to a failed ON_LOGIN, with the code and message of that lack.
  set_login_succ(false);
  const std::optional<ChatHostLack> lack = use<ChatServer>().host_lack();
  if (!lack) return;
  use<ChatBase>().callback_destination(kHere, HANDLER_NAME::ON_LOGIN, {false, lack->code, lack->message});
}

// Builds a new set at each call: real_init registers one and describe exports another.
ServerInitHandlers RoleChat::server_init_handlers() {
  ServerInitHandlers handlers = functions_.server_init_handlers(login_succ_, get_chat_token_process_);
  // Assigned after functions_ has filled the set, so it replaces whatever was there for this
  // event.
  handlers.on_server_init_start = [this] { set_login_succ(false); };  // Also ends a login's early window.
  return handlers;
}

void RoleChat::tick() { use<ChatBase>().tick(); }

// Called once the socket is connected. logining_ lets one login run at a time, so a second
// connected event during a login is ignored.
void RoleChat::start_login() {
  if (logining_) return use<Log>().debug(kTag, "is_logining and return");
  logining_ = true;
  // Taken before the request, so that a close or logout at any moment before the reply makes it
  // stale. Example: connection A logs in, close() advances closes_, and connection B logs in. A's
  // late reply then finds its mark outdated and leaves logining_ true for B.
  const Generation::Mark connection = closes_.mark();
  use<ChatBase>().login(kHere, [this, connection](const Value& reply) {
    // A close or logout already let the next connection log in.
    if (connection.is_current()) logining_ = false;
    on_login(reply, connection);
  });
}

// Handles a login in two stages: the server's reply code first, then the group check, whose
// callback decides success. The mark goes through both stages, because the game may close or log
// out between them.
void RoleChat::on_login(const Value& reply, Generation::Mark connection) {
  ChatBase& base = use<ChatBase>();
  ChatStates& states = use<ChatStates>();
  ChatJf& jf = use<ChatJf>();
  // Captures the locals of on_login by reference, so it may be used only before on_login returns.
  // The callback of the group check can run later and therefore fetches its modules again and
  // spells out its own failure steps.
  const auto fail = [&](const Value& code, const Value& message, std::string_view cause) {
    // A login that the game's close or logout cut off leaves the login of a later connection standing.
    if (connection.is_current() || !login_succ_) {
      set_login_succ(false);
      states.publish(chat_state::LOGIN_FAIL, login_result());
    }
    // Sent even for a cut-off login, so the game hears how every refused reply ended, whether or
    // not the state above was touched.
    base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN, {false, code, message});
    jf.login_fail(cause, map({{"ret_code", code}}));
    // A login that the game's close or logout cut off is not retried.
    if (connection.is_current()) re_login_on_fail();
  };
  if (reply["code"] != 0) {
    return fail(reply["code"], reply["message"].or_else(""), ChatJf::LOGIN_FAIL_CAUSE_BY_RPC);
  }
  use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result start");
  // The server has taken the login: the group check may ask it for what the voice groups need.
  if (connection.is_current()) login_accepted_ = true;
  // A reply without a group table counts as having no groups, so the game gets a list in any case.
  const Value groups = reply["groups"].is_table() ? reply["groups"] : list();
  base.check_groups_with_login_result(
      kHere, reply,
      Callback([this, reply, groups, connection](bool ok, const Value& code, const Value& message) {
        ChatBase& base = use<ChatBase>();
        if (!ok) {
          use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result fail");
          // A login whose connection ended meanwhile leaves a later login standing, and the end of its
          // connection brings what follows.
          const bool is_cut_off = code == CHAT_ERROR_CODES::CODE_LOGIN_FAIL_ON_CHECK_GROUPS;
          // With a newer login standing, a cut-off check must not clear login_succ_ or publish
          // LOGIN_FAIL. The game still gets the failed ON_LOGIN below.
          if (!is_cut_off || !login_succ_) {
            set_login_succ(false);
            use<ChatStates>().publish(chat_state::LOGIN_FAIL, login_result());
          }
          base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN, {false, code, message});
          use<ChatJf>().login_fail(ChatJf::LOGIN_FAIL_CAUSE_BY_CHECK_GROUPS,
                                   map({{"ret_code", reply["code"]}}));
          // Retried only when the check itself failed on a connection that is still wanted. After
          // a close or logout a retry would reconnect against the game's wish.
          if (!is_cut_off && connection.is_current()) re_login_on_fail();
          return;
        }
        use<Log>().debug(kTag, "chat_connect: check_groups_with_login_result succ");
        // Set before the state is published and the game is called, so that a handler which asks
        // is_login_succ gets true.
        set_login_succ(true);
        use<ChatStates>().publish(chat_state::LOGIN_SUCC, login_result());
        if (groups.empty()) use<ChatJf>().login_result_group_empty(map({{"ret_code", reply["code"]}}));
        // A completed login ends the run of failed attempts, so the next loss of connection counts
        // its retries from the start.
        base.reset_retry_connect_index();
        base.callback_destination(kHere, HANDLER_NAME::ON_LOGIN,
                                  {true, map({{"groups", groups}, {"ignore_data", reply["ignore_data"]}})});
        Voice& voice = use<Voice>();
        const Value channel = voice.get_curr_channel_id();
        // A player who is in a voice channel during a reconnection has the channel, status and
        // mute value sent again after the login. A nil channel means there is nothing to send.
        if (!channel.is_nil()) {
          set_voice_channel_status(channel, voice.get_voice_status(), voice.get_mute_local_value(),
                                   voice.get_curr_voice_user_id(), {}, {});
        }
        use<Log>().debug(kTag, "chat_connect: callback on_login succ =====================end");
      }));
  // Requested as soon as the group check has been started, without waiting for its answer. A
  // refused reply has returned earlier and never gets here.
  base.get_common_scene();
}

// Reconnects only if the account token and the player token are both present and the player token
// has not run out. Otherwise it publishes NO_PLAYER_TOKEN and makes no attempt.
void RoleChat::re_login_on_fail() {
  use<Log>().debug(kTag, "chat_connect: re_login_on_fail start");
  Profile& profile = use<Profile>();
  const Value account_token = use<Gateway>().user_info()["token"];
  const Value player_token = profile.get_player_token();
  // A missing expire_time becomes 0 and so counts as expired. With an expiry of 1000, a server
  // time of 1000 still reconnects and 1001 does not.
  const int64_t expiry = profile.get_player_token_body()["expire_time"].integer_or(0);
  if (!account_token.has_text() || account_token.text().empty() || !player_token.has_text() ||
      player_token.text().empty() || expiry < use<ServerTime>().time()) {
    return use<ChatStates>().publish(chat_state::NO_PLAYER_TOKEN);
  }
  use<ChatBase>().retry_connect();
}

// The game's own login, for use when automatic login is off; with it on, the call returns without
// a log entry or an answer. The refusals are tested in order: no profile service, a chat token
// being fetched, already logged in. Each is reported through ON_LOGIN.
void RoleChat::login() {
  if (use<ChatBase>().auto_login()) return;
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "login", "high");
  // Without the profile service the role never comes online, so no later connection would answer.
  if (!use<Profile>().is_initialised_or_chained()) {
    return refuse_login_without_profile();
  }
  ChatBase& base = use<ChatBase>();
  // While the chat token is being fetched a login is already under way, so a second one is counted
  // and refused instead of opening another connection.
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
  // This only starts the connection. The login request follows from on_connected, and its result
  // comes through ON_LOGIN.
  base.retry_connect();
}

void RoleChat::retry_connect() { use<ChatBase>().retry_connect(); }

// Ends the connection at the game's wish. Unlike logout, it also resets the retry index, publishes
// USER_CLOSE and forgets the messages kept for resending.
void RoleChat::close() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "close", "low");
  // Comes first, so that a login reply arriving from here on is already stale and starts no retry.
  cut_off_login();
  use<ChatBase>().reset_retry_connect_index();
  use<ChatStates>().publish(chat_state::USER_CLOSE);
  set_login_succ(false);
  functions_.forget_resends();
  use<ChatBase>().close();
}

// Outdates the marks held by running logins and frees logining_, so the next connection can log in
// without waiting for the old reply.
void RoleChat::cut_off_login() {
  closes_.advance();
  logining_ = false;
}

void RoleChat::logout() {
  use<ApiLog>().call_api(use<ChatLogUtil>().header(), kTag, "logout", "high");
  cut_off_login();
  // The flag is cleared before ChatBase is told, so is_login_succ is false for anything that the
  // logout sets off.
  set_login_succ(false);
  use<ChatBase>().logout();
}

// The call and its return are both recorded, as in the other getters that answer at once; the
// value is the state followed since load.
std::string RoleChat::get_status() {
  functions_.record_call("get_status", LOG_LEVEL::LOW);
  functions_.record_sync_return("get_status", LOG_LEVEL::LOW);
  return state_;
}

std::string RoleChat::get_last_error_msg() {
  functions_.record_call("get_last_error_msg", LOG_LEVEL::LOW);
  std::string text = use<ChatBase>().get_last_error_msg();
  functions_.record_sync_return("get_last_error_msg", LOG_LEVEL::LOW);
  return text;
}

// --- Requests ---

namespace {

constexpr std::string_view kHigh = "high";
constexpr std::string_view kLow = "low";

// Callback records of the group map: one per started block of three groups.
size_t group_blocks(Args results) {
  // A failed answer carries no group map and counts as one record.
  if (!results[0].truthy()) return 1;
  size_t counted = 0;
  for (const Value::Entry& type : results[1].entries()) counted += type.value.size();
  // Adding 2 before the division rounds up. Two types with 4 and 3 groups make 7, and (7 + 2) / 3
  // gives 3 records; 6 groups give 2, and an empty map gives 0.
  return (counted + 2) / 3;
}

}  // namespace

void RoleChat::record_call(std::string_view api, std::string_view weight) {
  functions_.record_call(api, weight);
}

void RoleChat::record_sync_return(std::string_view api, std::string_view weight) {
  functions_.record_sync_return(api, weight);
}

// A request that calls ChatBase itself, such as create_group, wraps its callback here under its
// exported name and weight. One that goes to functions_, such as get_msg, hands the callback over
// as it is. on_answer sees the results of the answer, and records computes how many records the
// answer counts for.
Callback RoleChat::forward(std::string_view api, std::string_view weight, Callback cb,
                           std::function<void(Args)> on_answer, size_t (*records)(Args)) {
  return functions_.forward(api, weight, std::move(cb), std::move(on_answer), records);
}

// The message requests from here to send_custom add nothing of their own: functions_ gets the same
// arguments, bound to the role's destination by the constructor.
void RoleChat::get_msg(const Value& session_id, const Value& options, Callback cb) {
  functions_.get_msg(session_id, options, std::move(cb));
}

void RoleChat::get_msg_by_id(const Value& session_id, const Value& msg_ids, Callback cb) {
  functions_.get_msg_by_id(session_id, msg_ids, std::move(cb));
}

void RoleChat::set_msg_received(const Value& session_id, const Value& msg_id, Callback cb) {
  functions_.set_msg_received(session_id, msg_id, std::move(cb));
}

void RoleChat::set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb) {
  functions_.set_msg_received_with_ts(session_id, ts, std::move(cb));
}

void RoleChat::get_latest_session(Callback cb) { functions_.get_latest_session(std::move(cb)); }

void RoleChat::get_latest_session_v2(Callback cb) { functions_.get_latest_session_v2(std::move(cb)); }

void RoleChat::send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list) {
  functions_.send_text_msg(text, session_id, std::move(cb), at_list);
}

// Takes the send id of an earlier message, not its text. close() makes functions_ forget its
// resends, so an id from before a close should not be relied on.
void RoleChat::resend_text_msg(const Value& send_id, Callback cb) {
  functions_.resend_text_msg(send_id, std::move(cb));
}

void RoleChat::send_rich_text_msg(const Value& text, const Value& extend_data, const Value& session_id,
                                  Callback cb, const Value& at_list) {
  functions_.send_rich_text_msg(text, extend_data, session_id, std::move(cb), at_list);
}

void RoleChat::resend_rich_text_msg(const Value& send_id, Callback cb) {
  functions_.resend_rich_text_msg(send_id, std::move(cb));
}

// Here at_list stands before the callback, while the other send functions take it last. The method
// is exported as it is, so this order is the one the game calls with.
void RoleChat::send_resource_msg(const Value& text, const Value& res_type, const Value& res_id,
                                 const Value& extend_data, const Value& session_id, const Value& at_list,
                                 Callback cb) {
  functions_.send_resource_msg(text, res_type, res_id, extend_data, session_id, at_list, std::move(cb));
}

void RoleChat::resend_resource_msg(const Value& send_id, Callback cb) {
  functions_.resend_resource_msg(send_id, std::move(cb));
}

void RoleChat::send_custom(const Value& custom, const Value& session_id, Callback cb, const Value& at_list) {
  functions_.send_custom(custom, session_id, std::move(cb), at_list);
}

void RoleChat::get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb) {
  use<ChatBase>().get_agora_channel_token(group_id, versions, cb);
}

// Used by the game, by the voice status topic and by on_login after a reconnection. The last two
// pass an empty callback, so cb must be allowed to be empty.
void RoleChat::set_voice_channel_status(const Value& group_id, const Value& status,
                                        const Value& mute_local_value, const Value& voice_user_id,
                                        const Value& channel_info, Callback cb) {
  use<ChatBase>().set_voice_channel_status(group_id, status, mute_local_value, voice_user_id, channel_info,
                                           forward("set_voice_channel_status", kLow, cb));
}

void RoleChat::set_voice_channel_mode(const Value& group_id, const Value& mode, Callback cb) {
  const Callback answer = forward("set_voice_channel_mode", kLow, cb);
  use<ChatBase>().set_voice_channel_mode(group_id, mode, Callback([this, answer, mode](Args results) {
                                           // The game hears the answer first, and the statistic is
                                           // sent only for a change that succeeded. The voice
                                           // record is read at that moment, so it describes the
                                           // state after the answer and not that at the request.
                                           answer.apply(results);
                                           if (!results[0].truthy()) return;
                                           const Value record = use<Voice>().stat_record();
                                           record.set("changetype", mode);
                                           record.set("result", mode);
                                           use<Stat>().stat_bizid("change.mic.online", "0", "0", record);
                                         }));
}

void RoleChat::create_group(const Value& members, const Value& invite_msg, const Value& group_name,
                            Callback cb) {
  use<ChatBase>().create_group(members, invite_msg, group_name, forward("create_group", kHigh, cb));
}

void RoleChat::add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id,
                                Callback cb) {
  use<ChatBase>().add_group_member(adds, invite_msg, group_id, forward("add_group_member", kHigh, cb));
}

void RoleChat::reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id,
                                      const Value& inviter_or_cb, const Value& ext_or_cb, Callback cb) {
  // The older form passes the callback fourth and names no inviter; `ext` is not used.
  const bool older = inviter_or_cb.is_callback();
  // Three call forms are accepted after the group id: (cb), (inviter, cb) and (inviter, ext, cb).
  // With inviter "1001" and a callback fifth, ext_or_cb is the callback and "1001" is passed on;
  // in the one-argument form the inviter is passed as nil.
  const Callback given = older                     ? inviter_or_cb.callback()
                         : ext_or_cb.is_callback() ? ext_or_cb.callback()
                                                   : cb;
  use<ChatBase>().reply_add_group_member(reply_msg, is_agree, group_id,
                                         forward("reply_add_group_member", kHigh, given),
                                         older ? Value() : inviter_or_cb);
}

void RoleChat::remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id,
                                   Callback cb) {
  use<ChatBase>().remove_group_member(removes, remove_msg, group_id,
                                      forward("remove_group_member", kHigh, cb));
}

void RoleChat::update_group(const Value& info, const Value& group_id, Callback cb) {
  use<ChatBase>().update_group(info, group_id, forward("update_group", kHigh, cb));
}

void RoleChat::delete_group(const Value& group_id, Callback cb) {
  use<ChatBase>().delete_group(group_id, forward("delete_group", kHigh, cb));
}

void RoleChat::exit_group(const Value& group_id, Callback cb) {
  use<ChatBase>().exit_group(group_id, forward("exit_group", kHigh, cb));
}

void RoleChat::get_group_be_invited_history(Callback cb) {
  use<ChatBase>().get_group_be_invited_history(forward("get_group_be_invited_history", kHigh, cb));
}

// The requests that pass kHere name the destination because ChatBase needs to know on whose behalf
// they run; the others leave it out.
void RoleChat::get_user_group_broker_info(const Value& query, Callback cb) {
  use<ChatBase>().get_user_group_broker_info(kHere, query, forward("get_user_group_broker_info", kHigh, cb));
}

void RoleChat::switch_group_id(const Value& group_broker_id, const Value& group_id, Callback cb) {
  use<ChatBase>().switch_group_id(kHere, group_broker_id, group_id, forward("switch_group_id", kHigh, cb));
}

void RoleChat::delete_msg(const Value& session_id, const Value& msg_ids, Callback cb) {
  use<ChatBase>().delete_msg(kHere, session_id, msg_ids, forward("delete_msg", kHigh, cb));
}

void RoleChat::clean_session_msg(const Value& session_id, const Value& ts, Callback cb) {
  use<ChatBase>().clean_session_msg(kHere, session_id, ts, forward("clean_session_msg", kLow, cb));
}

void RoleChat::get_chat_config(Callback cb) { functions_.get_chat_config(std::move(cb)); }

void RoleChat::set_chat_config(const Value& chat_config, Callback cb) {
  functions_.set_chat_config(chat_config, std::move(cb));
}

void RoleChat::report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                          const Value& msg_id, Callback cb) {
  use<ChatBase>().report_msg(report_type_id, report_desc, session_id, msg_id,
                             forward("report_msg", kLow, cb));
}

void RoleChat::get_player_latest_at_msgs(Callback cb) {
  use<ChatBase>().get_player_latest_at_msgs(kHere, forward("get_player_latest_at_msgs", kHigh, cb));
}

void RoleChat::ignore(const Value& ignore_data, Callback cb) {
  use<ChatBase>().ignore(ignore_data, forward("ignore", kHigh, cb));
}

void RoleChat::unignore(const Value& unignore_data, Callback cb) {
  use<ChatBase>().unignore(unignore_data, forward("unignore", kHigh, cb));
}

void RoleChat::ignore_session(const Value& session_ids, Callback cb) {
  use<ChatBase>().ignore_session(session_ids, forward("ignore_session", kHigh, cb));
}

void RoleChat::ignore_group_types(const Value& group_types, Callback cb) {
  use<ChatBase>().ignore_group_types(group_types, forward("ignore_group_types", kHigh, cb));
}

void RoleChat::unignore_session(const Value& session_ids, Callback cb) {
  use<ChatBase>().unignore_session(session_ids, forward("unignore_session", kHigh, cb));
}

void RoleChat::unignore_group_types(const Value& group_types, Callback cb) {
  use<ChatBase>().unignore_group_types(group_types, forward("unignore_group_types", kHigh, cb));
}

// Answers at once from ChatBase, so the call and its return are recorded around the read instead
// of through forward.
Value RoleChat::get_ignore_data() {
  record_call("get_ignore_data", kLow);
  const Value ignored = use<ChatBase>().get_ignore_data();
  record_sync_return("get_ignore_data", kLow);
  return ignored;
}

bool RoleChat::is_ignore_session(const Value& session_id) {
  record_call("is_ignore_session", kLow);
  // Turned into text first, so an id given as a number is compared in the same form as one given
  // as text.
  const bool ignored = use<ChatBase>().is_ignore_session(to_text(session_id));
  record_sync_return("is_ignore_session", kLow);
  return ignored;
}

void RoleChat::get_player_infos(const Value& player_ids, Callback cb) {
  use<ChatBase>().get_player_infos(player_ids, forward("get_player_infos", kLow, cb));
}

void RoleChat::get_player_info(const Value& player_id, Callback cb) {
  use<ChatBase>().get_player_info(player_id, forward("get_player_info", kLow, cb));
}

// The name serves twice: it tells ChatBase which variant is asked for, and it is the name under
// which the call is recorded. describe exports four names that lead here.
void RoleChat::get_player_infos_at(std::string_view name, const Value& player_ids, Callback cb) {
  use<ChatBase>().get_player_infos_at(name, player_ids, forward(name, kLow, cb));
}

void RoleChat::get_player_info_at(std::string_view name, const Value& player_id, Callback cb) {
  use<ChatBase>().get_player_info_at(name, player_id, forward(name, kLow, cb));
}

void RoleChat::global_player_search(const Value& search_data, const Value& options, Callback cb) {
  use<ChatBase>().global_player_search(search_data, options, forward("global_player_search", kLow, cb));
}

void RoleChat::player_search(const Value& search_data, const Value& options, Callback cb) {
  use<ChatBase>().player_search(search_data, options, forward("player_search", kLow, cb));
}

// The callback is stored and not tied to one request, so it is not wrapped by forward. Global
// search responses arrive as pushes, which route_method hands to the same ChatBase.
void RoleChat::set_global_search_cb(Callback cb) {
  record_call("set_global_search_cb", kLow);
  use<ChatBase>().set_global_search_cb(std::move(cb));
}

void RoleChat::get_friend_with_latest_session_v2(const Value& rtype, const Value& ext, Callback cb) {
  use<ChatBase>().get_friend_with_latest_session_v2(kHere, rtype, ext,
                                                    forward("get_friend_with_latest_session_v2", kHigh, cb));
}

void RoleChat::get_friend_with_latest_session(Callback cb) {
  // The older form is the newer one with type "friend" and no extra options, so it is recorded
  // under the name of the newer one.
  get_friend_with_latest_session_v2("friend", map(), cb);
}

Value RoleChat::get_session_type(const Value& session_id) {
  record_call("get_session_type", kLow);
  // A nil id is rejected here with a clear message, after the call has been recorded and before
  // the id is turned into text.
  require(!session_id.is_nil(), "session_id is nil!");
  return use<ChatBase>().get_session_type(id_text(session_id, "session_id")).to_value();
}

std::string RoleChat::personal_session_id(const Value& player_id) {
  record_call("personal_session_id", kLow);
  std::string id = use<ChatBase>().personal_session_id(player_id);
  record_sync_return("personal_session_id", kLow);
  return id;
}

bool RoleChat::is_login_succ() {
  record_call("is_login_succ", kLow);
  record_sync_return("is_login_succ", kLow);
  return login_succ_;
}

void RoleChat::get_my_groups(Callback cb) {
  // Goes through the exported getter, so each get_my_groups also leaves the records of an
  // is_login_succ call.
  if (!is_login_succ()) {
    // Offline, the answer is given at once and no request is made. Since forward is not reached,
    // the call and its outcome are recorded by hand.
    record_call("get_my_groups", kHigh);
    cb(false, CHAT_ERROR_CODES::CODE_NOT_LOGIN, "not login chat");
    use<ApiLog>().call_api_async_callback(use<ChatLogUtil>().header(), kTag, "get_my_groups", kHigh, {}, cb);
    return;
  }
  use<ChatBase>().get_my_groups(
      kHere, forward(
                 "get_my_groups", kHigh, cb,
                 [this](Args results) {
                   // Only a failure is reported here, with the code and message from the second
                   // and third results. The record count of the answer comes from group_blocks.
                   if (results[0].truthy()) return;
                   use<ChatJf>().get_group_fail(kHere, map({{"code", results[1]}, {"msg", results[2]}}));
                 },
                 group_blocks));
}

void RoleChat::get_group(const Value& group_id, Callback cb) {
  use<ChatBase>().get_group(kHere, group_id, forward("get_group", kLow, cb));
}

// --- Pushes ---

void RoleChat::deliver(std::string_view name, Args args) {
  use<ChatBase>().callback_destination(kHere, name, args);
}

// Exported as HANDLERS for a game that passes pushes in itself. A header table that the dispatcher
// has just routed is recognised by identity, not by content, and skipped, so the push is not
// delivered twice. Only the latest header is remembered, and a header that is no table is always
// routed.
void RoleChat::handlers(const Value& header, const Value& body) {
  if (header.is_table() && header.identity() == dispatched_header_.identity()) return;
  route(header, body);
}

// A method in the header takes precedence, and the body is then its data. Without one, the "cmd"
// of the body picks the branch; a missing or unknown command matches none and the push is dropped.
void RoleChat::route(const Value& header, const Value& body) {
  const Value method = header["method"];
  if (method.has_text()) return route_method(method.text(), body);
  const std::string cmd = body["cmd"].text_or("");
  ChatBase& base = use<ChatBase>();
  if (cmd == "info_msg") {
    // ChatBase sorts the messages into buckets by kind, and deliver_info_msg then sets the order
    // in which the game hears them.
    base.process_info_msg(body["msgs"].is_list() ? body["msgs"] : list(),
                          Callback([this](const Value& buckets) { deliver_info_msg(buckets); }));
  } else if (cmd == "info_offline") {
    // The server has ended the session. State, login flag and socket are settled before the game
    // is told, so a handler that calls login() from INFO_OFFLINE is not refused as already logged
    // in.
    base.reset_retry_connect_index();
    use<ChatStates>().publish(chat_state::SERVER_OFFLINE);
    set_login_succ(false);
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
    // The game gets the group id and, in a separate table, the reason and message; a missing
    // message becomes empty text.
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
    // Both pushes have the same shape and differ in the field that holds the members. The same
    // field name is used to read the body and to build the table for the game.
    const bool invited = cmd == "info_add_invited_member";
    const std::string field = invited ? "add_invited_member_infos" : "add_member_infos";
    const Value entries = body[field].is_list() ? body[field] : list();
    // The entries are completed with player data before the game sees them, so the delivery may
    // come later than the push.
    base.replace_array_player_before_cb(
        entries, Callback([this, body, field, invited](const Value& filled) {
          deliver(invited ? HANDLER_NAME::INFO_ADD_INVITED_MEMBER : HANDLER_NAME::INFO_ADD_GROUP_MEMBER,
                  {body["group_id"], map({{field, filled}})});
        }),
        Callback([] {}));
  } else if (cmd == "info_update_session") {
    // Needs no processing: the game gets the body as it came.
    deliver(HANDLER_NAME::INFO_UPDATE_SESSION, {body});
  }
}

namespace {

// The buckets of a message push after the invitations, in the order the game hears them.
constexpr std::string_view kLaterBuckets[] = {"system_chat",  "friend",    "system",  "chat_msg",
                                              "personal_msg", "group_msg", "quarvel", "group"};

}  // namespace

// Splits a push into two steps: the invitations are completed and delivered, and the last argument
// then delivers the remaining lists. Calling deliver_message_lists directly here would let those
// overtake the invitations.
void RoleChat::deliver_info_msg(const Value& buckets) {
  // The invitations come first, so the other lists wait for their inviters.
  use<ChatBase>().fill_chat_group_invite_msgs(buckets["chat_group"],
                                              Callback([this](bool, const Value& invitations) {
                                                // The flag is ignored, so the invitations are handed
                                                // over with either value.
                                                deliver(HANDLER_NAME::INFO_GROUP_INVITED, {invitations});
                                              }),
                                              [this, buckets] { deliver_message_lists(buckets); });
}

void RoleChat::deliver_message_lists(const Value& buckets) {
  for (const std::string_view bucket : kLaterBuckets) {
    const Value messages = buckets[bucket];
    // A bucket that is missing or empty is skipped, so the game's handler is not called with
    // nothing in it.
    if (messages.is_table() && !messages.empty()) deliver_bucket(bucket, messages);
  }
}

// Shared by message pushes and by the exported INFO_MSG functions, so both end in the same
// ChatBase delivery.
void RoleChat::deliver_bucket(std::string_view bucket, const Value& messages) {
  use<ChatBase>().deliver_info_bucket(kHere, bucket, messages);
}

void RoleChat::route_method(std::string_view method, const Value& data) {
  // "<area>/<kind>/<version>/<api>"; a search answer is "search/<api>".
  const std::vector<std::string> pieces = ChatBase::method_pieces(method);
  // "friend/player/v1/friend_add" has four pieces and gives kind "player" and api "friend_add".
  // With any other number both stay empty, which also keeps the indexes below in range.
  const bool routed = pieces.size() == 4;
  const std::string kind = routed ? pieces[1] : "", api = routed ? pieces[3] : "";
  ChatBase& base = use<ChatBase>();
  if (method.starts_with("friend")) {
    // Channel friends are offered to ChatBase first, and a true result means that the push is
    // dealt with. What remains is handled only for kind "player".
    if (!routed || base.route_channel_friend(kHere, api, kind, data) || kind != "player") return;
    // Makes the callback for a push that ChatBase processes first; the game hears of it only if
    // that succeeded. The name is copied, because the callback may run after this method has
    // returned.
    const auto to_game = [this](std::string_view name) {
      return Callback([this, name = std::string(name)](bool ok, const Value& entries) {
        if (ok) deliver(name, {entries});
      });
    };
    if (api == "friend_add")
      return base.process_player_friend_add(data, to_game(HANDLER_NAME::INFO_FRIEND_ADD));
    if (api == "friend_del")
      return base.process_player_friend_del(data, to_game(HANDLER_NAME::INFO_FRIEND_DEL));
    if (api == "friend_apply")
      return base.process_friend_player_apply(data, to_game(HANDLER_NAME::INFO_FRIEND_APPLY));
    if (api == "friend_info_change") {
      return base.process_friend_player_info_change(data, to_game(HANDLER_NAME::INFO_FRIEND_INFO_CHANGE));
    }
    // A refused or deleted application is passed on as it came, without the processing that the
    // pushes above get.
    if (api == "friend_apply_refuse") return deliver(HANDLER_NAME::INFO_FRIEND_APPLY_REFUSE, {data});
    if (api == "friend_apply_delete") return deliver(HANDLER_NAME::INFO_FRIEND_APPLY_DELETE, {data});
    return;
  }
  if (method.starts_with("search")) {
    // "search/global_search_resp" has two pieces, so the test uses pieces[1] and not api, which is
    // empty here.
    if (pieces.size() > 1 && pieces[1] == "global_search_resp") base.handle_global_search_resp(data);
    return;
  }
  if (method.starts_with("favor")) {
    if (kind == "player" && api == "favor_change") deliver(HANDLER_NAME::INFO_FAVOR_CHANGE, {data});
    return;
  }
  if (method.starts_with("follow")) {
    if (kind != "player") return;
    // These four carry data that needs no processing, so a table from api to handler is enough.
    // follow_info_change is kept apart because ChatBase must process it first.
    for (const auto& [name, handler] : {std::pair{"follow_add", HANDLER_NAME::INFO_FOLLOW_ADD},
                                        std::pair{"follow_be_add", HANDLER_NAME::INFO_FOLLOW_BE_ADD},
                                        std::pair{"follow_del", HANDLER_NAME::INFO_FOLLOW_DEL},
                                        std::pair{"follow_be_del", HANDLER_NAME::INFO_FOLLOW_BE_DEL}}) {
      if (api == name) return deliver(handler, {data});
    }
    if (api == "follow_info_change") {
      // Uses the same processing as friend_info_change but ignores the flag, so the game is called
      // with either value.
      base.process_friend_player_info_change(data, Callback([this](bool, const Value& changed) {
                                               deliver(HANDLER_NAME::INFO_FOLLOW_INFO_CHANGE, {changed});
                                             }));
    }
    return;
  }
  // This method has no pieces, so the whole name is compared. Any method that matches nothing up
  // to here is dropped.
  if (method == "mail_update_push") deliver(HANDLER_NAME::INFO_MAIL_UPDATE_PUSH, {data});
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
  exports.function("get_status", &RoleChat::get_status);
  exports.function("is_login_succ", &RoleChat::is_login_succ);
  exports.function("get_last_error_msg", &RoleChat::get_last_error_msg);
  exports.function("get_msg", &RoleChat::get_msg);
  exports.function("get_msg_by_id", &RoleChat::get_msg_by_id);
  exports.function("set_msg_received", &RoleChat::set_msg_received);
  exports.function("set_msg_received_with_ts", &RoleChat::set_msg_received_with_ts);
  exports.function("get_latest_session", &RoleChat::get_latest_session);
  exports.function("get_latest_session_v2", &RoleChat::get_latest_session_v2);
  exports.function("send_text_msg", &RoleChat::send_text_msg);
  exports.function("resend_text_msg", &RoleChat::resend_text_msg);
  exports.function("send_rich_text_msg", &RoleChat::send_rich_text_msg);
  exports.function("resend_rich_text_msg", &RoleChat::resend_rich_text_msg);
  exports.function("send_resource_msg", &RoleChat::send_resource_msg);
  exports.function("resend_resource_msg", &RoleChat::resend_resource_msg);
  exports.function("send_custom", &RoleChat::send_custom);
  exports.function("get_agora_channel_token", &RoleChat::get_agora_channel_token);
  exports.function("set_voice_channel_status", &RoleChat::set_voice_channel_status);
  exports.function("set_voice_channel_mode", &RoleChat::set_voice_channel_mode);
  exports.function("manage_voice_channel_status",
                   [this](const Value& group_id, const Value& operations, Callback cb) {
                     // Goes straight to ChatBase with the game's callback; there is no method of
                     // this class in between.
                     use<ChatBase>().manage_voice_channel_status(group_id, operations, cb);
                   });
  exports.function("get_session_type", &RoleChat::get_session_type);
  exports.function("personal_session_id", &RoleChat::personal_session_id);
  exports.function("create_group", &RoleChat::create_group);
  exports.function("add_group_member", &RoleChat::add_group_member);
  exports.function("reply_add_group_member", &RoleChat::reply_add_group_member);
  exports.function("remove_group_member", &RoleChat::remove_group_member);
  exports.function("update_group", &RoleChat::update_group);
  exports.function("delete_group", &RoleChat::delete_group);
  exports.function("exit_group", &RoleChat::exit_group);
  exports.function("get_group_be_invited_history", &RoleChat::get_group_be_invited_history);
  exports.function("get_user_group_broker_info", &RoleChat::get_user_group_broker_info);
  exports.function("switch_group_id", &RoleChat::switch_group_id);
  exports.function("delete_msg", &RoleChat::delete_msg);
  exports.function("clean_session_msg", &RoleChat::clean_session_msg);
  exports.function("get_chat_config", &RoleChat::get_chat_config);
  exports.function("set_chat_config", &RoleChat::set_chat_config);
  exports.function("report_msg", &RoleChat::report_msg);
  exports.function("get_player_latest_at_msgs", &RoleChat::get_player_latest_at_msgs);
  exports.function("get_my_groups", &RoleChat::get_my_groups);
  exports.function("get_group", &RoleChat::get_group);
  exports.function("get_ignore_data", &RoleChat::get_ignore_data);
  exports.function("is_ignore_session", &RoleChat::is_ignore_session);
  exports.function("ignore", &RoleChat::ignore);
  exports.function("unignore", &RoleChat::unignore);
  exports.function("ignore_session", &RoleChat::ignore_session);
  exports.function("unignore_session", &RoleChat::unignore_session);
  exports.function("ignore_group_types", &RoleChat::ignore_group_types);
  exports.function("unignore_group_types", &RoleChat::unignore_group_types);
  exports.function("get_player_infos", &RoleChat::get_player_infos);
  exports.function("get_player_info", &RoleChat::get_player_info);
  for (const std::string_view name : {"get_player_infos_default_scene", "get_player_infos_chat_scene",
                                      "get_player_infos_bbs_scene", "get_player_infos_friend_scene"}) {
    // The lambda keeps a view of the name, which stays valid because the names are string
    // literals.
    exports.function(name,
                     [this, name](const Value& ids, Callback cb) { get_player_infos_at(name, ids, cb); });
  }
  for (const std::string_view name : {"get_player_info_default_scene", "get_player_info_chat_scene",
                                      "get_player_info_bbs_scene", "get_player_info_friend_scene"}) {
    exports.function(name, [this, name](const Value& id, Callback cb) { get_player_info_at(name, id, cb); });
  }
  exports.function("global_player_search", &RoleChat::global_player_search);
  exports.function("player_search", &RoleChat::player_search);
  exports.function("set_global_search_cb", &RoleChat::set_global_search_cb);
  exports.function("get_friend_with_latest_session_v2", &RoleChat::get_friend_with_latest_session_v2);
  exports.function("get_friend_with_latest_session", &RoleChat::get_friend_with_latest_session);
  exports.function("HANDLERS", &RoleChat::handlers);
  Exports server = exports.group("SERVER_HANDLERS");
  // The handlers are fetched at the time of a call, since real_init creates them and may run after
  // describe.
  describe_server_handlers(server, [this] { return server_handlers_.get(); });
  server.function("on_connect_lost", [this] { set_login_succ(false); });
  ChatBase::describe_server_init_handlers(exports.group("SERVER_INIT_HANDLERS"), server_init_handlers());
  exports.group("RPC_CALL_HANDLERS").function("on_check_rpc_call_start", [this] {
    return on_check_rpc_call_start();
  });
  Exports info_msg = exports.group("INFO_MSG");
  // The game can deliver a single bucket itself. "chat_group" is included here although message
  // pushes deliver it separately; called this way, it goes directly to deliver_bucket and waits
  // for no inviters.
  for (const std::string_view bucket : {"chat_group", "system_chat", "friend", "system", "chat_msg",
                                        "personal_msg", "group_msg", "quarvel", "group"}) {
    info_msg.function(bucket, [this, bucket](const Value& messages) { deliver_bucket(bucket, messages); });
  }
  ChatBase::describe_session_kinds(exports);
  exports.constant("GET_PLAYER_INFO_FAIL_CODE", ChatBase::GET_PLAYER_INFO_FAIL_CODE);
  exports.constant("GET_PLAYER_INFO_FAIL_MESSAGE", ChatBase::GET_PLAYER_INFO_FAIL_MSG);
}

}  // namespace vuvodez
