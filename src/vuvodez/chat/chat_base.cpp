/*
 * Drives the chat connection from a role coming online to its end: it takes the player info, gets
 * a chat token if the stored one is not valid, opens the socket through ChatServer and reconnects
 * after errors. The handlers built in init feed socket events back into the same State, which also
 * holds the retry counters and the queues of group steps. Asynchronous work takes a Generation
 * mark when it starts and checks it when it answers, so results for an ended role, connection or
 * cache are not applied. init has to run first, because it subscribes to the topics and registers
 * the socket handlers that set everything else going.
 */
#include "vuvodez/chat/chat_base.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_socket.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_base";
// The first request is number 0, so up to four requests are sent, with a second's pause after each
// failed answer, before the connection goes on without a token.
constexpr int kMaxTokenRetries = 3;
constexpr Seconds kTokenRetryDelay{1};
constexpr int64_t k503Limit = 60 * 60;
constexpr int64_t kMaxRetryIndex = 1000000;
constexpr int64_t kRetryWindow = 1800;
constexpr double retry_connect_max_time_gap = 30;
constexpr Seconds kSceneTimeout{10};
constexpr int kCodeServiceUnavailable = 503;
constexpr int kCodeUnauthorised = 401;

}  // namespace

// One waiting reconnect, shared by its timer callback and the list in State. Clearing `enable` is
// how it is called off: the timer still fires but does not connect. `next_loop` marks the
// reconnect that opens a new cycle after the allowed attempts are used up.
struct ChatBase::DelayAction {
  bool enable = true;
  bool next_loop = false;
};

struct ChatBase::State {
  Value player_info;
  bool auto_login = true;
  int64_t max_retry_times = DEFAULT_RETRY_CONNECT_TIMES;
  bool no_limit_retry_connect = true;
  // The two counters differ. This one counts the attempts of a cycle against max_retry_times and
  // is zeroed by a successful login; retry_connect_index sets only the length of the wait and
  // restarts with a network change, a role's end or a new time window.
  int64_t retry_connect_times = 0;
  int64_t retry_connect_index = 0;
  int64_t last_time_for_first_retry_connect = 0;
  std::vector<std::shared_ptr<DelayAction>> delay_time_action_obj_array;
  std::string last_error_msg;
  int64_t get_chat_token_code_503_first_time = 0;
  Value curr_voice_channel;
  std::map<std::string, ServerInitHandlers, std::less<>> server_init_handlers;
  ServerHandlersPtr server_handlers;
  bool subscribed = false;
  // A role online, offline, logout, exit or a close makes the running token fetch stale.
  Generation token_fetches;
  // Every connection start, disconnect and error makes a running group check stale.
  Generation connections;
  // The player whose chat token is stored.
  Value token_player_id;
  bool scenes_fetched = false;
  bool scenes_fetching = false;
  Generation scene_fetches;
  Value searches = map();
  // Steps waiting per group id; the first of each queue is running.
  std::map<std::string, std::deque<std::function<void(std::function<void()>)>>, std::less<>> group_steps;
  // Advanced whenever the group cache is emptied.
  Generation cache_clears;
};

Value& ChatBase::state_searches() { return state_->searches; }

Value ChatBase::state_player_id() const { return state_->player_info["player_id"]; }

Generation::Mark ChatBase::state_cache_clears() const { return state_->cache_clears.mark(); }

// A step stays at the front of its queue while it runs, so a size of one after the push means that
// nobody was running and this step must start itself. Each step has to call `done`, at once or
// later, or the steps behind it for that group wait until the caches are reset.
void ChatBase::in_group_order(const Value& group_id, std::function<void(std::function<void()> done)> step) {
  const std::string key = to_text(group_id);
  auto& queue = state_->group_steps[key];
  queue.push_back(std::move(step));
  if (queue.size() > 1) return;  // It runs when the one before it is done.
  run_group_front(key, state_->cache_clears.mark());
}

void ChatBase::run_group_front(const std::string& key, Generation::Mark clears) {
  if (!clears.is_current()) return;
  const auto found = state_->group_steps.find(key);
  if (found == state_->group_steps.end() || found->second.empty()) return;
  // A copy, because `done` pops the entry and reset_caches clears the whole map, either of which
  // may happen while the step is still running.
  const auto step = found->second.front();
  const auto finished = std::make_shared<bool>(false);
  const std::function<void()> done = [this, key, clears, finished] {
    // A second call of `done` must do nothing, as it would pop the next step before that one had
    // finished. The mark guards the other case: after a reset the same group id may have a new
    // queue, which an old step must not touch.
    if (std::exchange(*finished, true) || !clears.is_current()) return;
    const auto queue = state_->group_steps.find(key);
    if (queue == state_->group_steps.end()) return;
    queue->second.pop_front();
    if (queue->second.empty()) return void(state_->group_steps.erase(queue));
    run_group_front(key, clears);
  };
  // A step that throws, in the game's handler for example, still lets the next one run.
  try {
    step(done);
  } catch (...) {
    // If the step had already called `done` before it threw, the `finished` flag makes this call
    // harmless.
    done();
    throw;
  }
}

// For the last part of a step: `done` is called whether or not the body throws, and the exception
// still reaches the caller. The normal call stands outside the try block, so an exception from the
// next step, started by `done`, does not lead to a second call here.
void ChatBase::finish_group_step(const std::function<void()>& done, const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    done();
    throw;
  }
  done();
}

ChatBase::ChatBase(Sdk& sdk) : Module(sdk), state_(std::make_unique<State>()) {}
ChatBase::~ChatBase() = default;

// --- Start ---

void ChatBase::init(const Value& auto_login, const Value& retry_times) {
  State& state = *state_;
  // A missing value means yes; auto login is turned off only by a value that is given and false.
  state.auto_login = auto_login.is_nil() || auto_login.truthy();
  if (retry_times.is_number()) {
    // Reconnects go on while their count is below the number: the least whole number not below it, and
    // none for NaN (a cast of NaN or of a number beyond 64 bits would be undefined).
    const double times = std::ceil(retry_times.number_or(0));
    // 2^63 itself does not fit in an int64_t, hence `>=` on this side, while -2^63 does fit, hence
    // the strict `<` on the other. A setting of 2.5 becomes 3, for the counts 0, 1 and 2 are below
    // it.
    constexpr double kLimit = 0x1p63;
    state.max_retry_times = std::isnan(times) ? 0
                            : times >= kLimit ? std::numeric_limits<int64_t>::max()
                            : times < -kLimit ? std::numeric_limits<int64_t>::min()
                                              : static_cast<int64_t>(times);
    // Giving a number ends the endless mode: once the attempts are used up, retry_connect reports
    // the loss and schedules nothing more.
    state.no_limit_retry_connect = false;
  }
  use<ChatStates>().init();
  subscribe_topics();
  // Built once, so a repeated init registers the same object again and the lambdas are not
  // doubled.
  if (!state.server_handlers) {
    auto handlers = std::make_shared<ServerHandlers>();
    handlers->on_connect_start = [this] {
      use<QualityLog>().socket_connect_statistics(chat_state::CONNECT_START, common_params_for_connect());
    };
    handlers->on_connecting = [this] { callback_global(HANDLER_NAME::ON_CONNECTING); };
    handlers->on_connected = [this] {
      callback_global(HANDLER_NAME::ON_CONNECTED);
      const Value params = common_params_for_connect();
      params.set("retry_connect_times", state_->retry_connect_times);
      use<QualityLog>().socket_connect_statistics(chat_state::CONNECTED, params);
    };
    handlers->on_connect_error = [this](const std::string& message) {
      state_->last_error_msg = message;
      const Value params = common_params_for_connect();
      params.set("error_msg", message);
      use<QualityLog>().socket_connect_statistics(chat_state::CONNECT_ERROR, params, message);
      // Retrying for a function that the host lacks would never end: the attempts end as a cycle does, and
      // the game may still ask again.
      if (!use<ChatServer>().host_lack()) return retry_connect();
      use<Log>().debug(kTag, "chat_connect: no retry: ", message);
      connect_lost(0);
    };
    // The mark is advanced and the caches emptied before the game hears of it, so its handlers
    // already see the cleared state. Unlike on_error, this path schedules no reconnect.
    handlers->on_disconnect = [this] {
      state_->connections.advance();
      reset_caches();
      callback_global(HANDLER_NAME::ON_DISCONNECT);
      callback_global(HANDLER_NAME::ON_LOGOUT);
    };
    handlers->on_error = [this](const std::string& message, int64_t code) {
      on_connection_lost(message, code);
    };
    state.server_handlers = handlers;
  }
  use<ChatPushDispatcher>().register_server_handlers(state.server_handlers);
}

const ServerHandlers* ChatBase::server_handlers() const { return state_->server_handlers.get(); }

void ChatBase::subscribe_topics() {
  State& state = *state_;
  if (state.subscribed) return;
  state.subscribed = true;
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, Callback([this] { player_token_handler(); }));
  // The role's end (another role, the role offline, a logout) cuts off its token fetches and reconnects.
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { forget_role(); });
  topics.subscribe(topic::quarvel::EXIT, Callback([this] { forget_role(); }));
  topics.subscribe("voice_on_join_channel_succ",
                   Callback([this](const Value& channel) { state_->curr_voice_channel = channel; }));
  topics.subscribe("voice_on_leave_channel_succ", Callback([this] { state_->curr_voice_channel = {}; }));
  // A change with no state, or with state "0", is ignored. Any other state makes the next wait
  // start from the shortest again; a reconnect that is already waiting keeps its time.
  topics.subscribe(topic::quarvel::NETWORK_STATE_CHANGE, Callback([this](const Value& change) {
                     const Value network = change["state"];
                     if (!network.is_nil() && to_text(network) != "0") reset_retry_connect_index();
                   }));
}

bool ChatBase::auto_login() const { return state_->auto_login; }

void ChatBase::player_token_handler() {
  State& state = *state_;
  use<Log>().debug(kTag, "chat_connect: player_token_handler start, AUTO_LOGIN=", state.auto_login);
  // Advanced before the new player is read, so that an answer still on its way for the previous
  // role cannot store its token for this one.
  state.token_fetches.advance();
  state.player_info = use<Gateway>().player_info();
  // A chat token belongs to the player it was fetched for.
  if (state.token_player_id != state.player_info["player_id"]) use<ChatTokenUtil>().reset_token_data();
  use<Topics>().publish(topic::chat::INITED, true);
  // Without auto login the work stops here with the player stored, and the connection begins when
  // init_server is called.
  if (!state.auto_login) return use<ChatStates>().publish(chat_state::GET_PLAYER_TOKEN);
  use<ChatStates>().publish(chat_state::GET_PLAYER_TOKEN_AUTO_LOGIN);
  init_server();
}

// Goes further than close and logout, which keep the player and the token for a later connect.
// Here both are dropped, so init_server can only publish NO_PLAYER_TOKEN until
// player_token_handler has stored a player again.
void ChatBase::forget_role() {
  State& state = *state_;
  state.token_fetches.advance();
  state.player_info = {};
  cut_off_reconnects();
  reset_retry_connect_index();
  use<ChatStates>().reset_current_state();
  use<ChatTokenUtil>().reset_token_data();
  state.token_player_id = {};
  use<ChatServer>().close();
}

void ChatBase::init_server() {
  if (!state_->player_info.is_nil()) return init_server_v2();
  use<Log>().debug(kTag, "chat_connect: PLAYER_INFO miss on init_server func");
  use<ChatStates>().publish(chat_state::NO_PLAYER_TOKEN);
}

// Expects a player in the state: init_server and the reconnect timer both check for one before
// they call this.
void ChatBase::init_server_v2() {
  use<Log>().debug(kTag, "chat_connect: init_server_v2 start");
  use<ChatStates>().publish(chat_state::GET_CHAT_TOKEN);
  if (use<ChatTokenUtil>().is_chat_token_valid()) {
    use<Log>().debug(kTag, "chat_connect: chat_token is valid, keep use");
    // No fetch was begun on this path, so get_chat_token_end must not be sent either; that is what
    // the false says.
    return init_socket_connect(false);
  }
  use<Log>().debug(kTag, "chat_connect: chat_token is not valid, fetch new chat_token");
  fetch_chat_token(0);
}

// get_chat_token_start goes out for each try, but get_chat_token_end once for the whole series: on
// success, on giving up, on a final failure, or when the role has ended.
void ChatBase::fetch_chat_token(int retries) {
  call_server_init(&ServerInitHandlers::get_chat_token_start);
  const Generation::Mark role = state_->token_fetches.mark();
  use<ChatApi>().get_chat_token(Callback([this, retries, role](Args results) {
    if (!role.is_current()) {
      // The role has gone: store nothing and connect nothing, but end the notice.
      return call_server_init(&ServerInitHandlers::get_chat_token_end);
    }
    on_chat_token(retries, results);
  }));
}

// Sorts the answer into four ends: a token connects at once, a lasting 503 or a 401 fails for
// good, and other failures are tried again until the retries run out.
void ChatBase::on_chat_token(int retries, Args results) {
  State& state = *state_;
  const bool ok = results[0].truthy();
  use<Log>().debug(kTag, "chat_connect: fetch chat_token result=", ok);
  if (ok) {
    use<ChatTokenUtil>().update_token_data(results[1]);
    state.token_player_id = state.player_info["player_id"];
    use<Log>().debug(kTag, "chat_connect: fetch chat_token succ, use chat login v2");
    return init_socket_connect(true);
  }
  const Value code = results[1];
  const Value message = results[2];
  if (code == kCodeServiceUnavailable) {
    const int64_t now = use<ServerTime>().time();
    // The time is kept in the state and not per series, so it spans several fetches. With a first
    // 503 at 1000, one at 4599 is still retried and one at 4600 fails for good. A failure with
    // another code sets it back to zero.
    if (state.get_chat_token_code_503_first_time == 0) state.get_chat_token_code_503_first_time = now;
    if (now - state.get_chat_token_code_503_first_time >= k503Limit) {
      use<Log>().debug(kTag, "chat_connect: fetch chat_token fail, server error");
      return fail_chat_token("server error, detail:", CHAT_ERROR_CODES::CODE_SERVER_ERROR_ON_GET_CHAT_TOKEN,
                             message);
    }
  } else {
    state.get_chat_token_code_503_first_time = 0;
    if (code == kCodeUnauthorised) {
      use<Log>().debug(kTag, "chat_connect: fetch chat_token fail, player token expire");
      return fail_chat_token(
          "player token expire, detail:", CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE, message);
    }
  }
  if (retries >= kMaxTokenRetries) {
    // Drops the stored token data before connecting, so that this login does not go out with a
    // token that is no longer valid.
    use<ChatTokenUtil>().reset_token_data();
    use<Log>().debug(kTag, "chat_connect: fetch chat_token fail reach max count, use chat login v1");
    return init_socket_connect(true);
  }
  use<Log>().debug(kTag, "chat_connect: fetch chat_token fail, then retry fetch, retry_time=", retries + 1);
  // A new mark for the pause: if the role ends within that second, the timer sends the end notice
  // and makes no request.
  const Generation::Mark role = state.token_fetches.mark();
  use<Timer>().once(kTokenRetryDelay, Callback([this, retries, role] {
                      if (!role.is_current())
                        return call_server_init(&ServerInitHandlers::get_chat_token_end);
                      fetch_chat_token(retries + 1);
                    }));
}

// A final end: with the player cleared and no retry scheduled, nothing connects until a player is
// stored again. A nil message is written out, as in "server error, detail:nil".
void ChatBase::fail_chat_token(std::string_view text, int64_t code, const Value& message) {
  State& state = *state_;
  state.last_error_msg = concat(text, message.is_nil() ? "nil" : to_text(message));
  state.player_info = {};
  use<ChatStates>().publish(chat_state::NO_PLAYER_TOKEN);
  call_server_init(&ServerInitHandlers::get_chat_token_end);
  callback_global(HANDLER_NAME::ON_CONNECT_LOST, {code});
  const Value params = common_params_for_connect();
  params.set("last_error_msg", state.last_error_msg);
  use<QualityLog>().socket_connect_statistics(chat_state::CONNECT_LOST, params);
}

void ChatBase::init_socket_connect(bool token_end) {
  State& state = *state_;
  // A group check still running for the previous connection is made stale here, before the new one
  // can deliver a login.
  state.connections.advance();
  const Value params = common_params_for_connect();
  params.set("invoke_src", "player_token_handler");
  use<QualityLog>().socket_connect_statistics(chat_state::CONNECT_INVOKE, params);
  use<ChatStates>().publish(chat_state::CONNECT_INVOKE);
  call_server_init(&ServerInitHandlers::on_server_init_start);
  if (token_end) call_server_init(&ServerInitHandlers::get_chat_token_end);
  use<ChatServer>().init(state.player_info, true);
}

void ChatBase::register_server_init_handlers(std::string_view destination, ServerInitHandlers handlers) {
  state_->server_init_handlers[std::string(destination)] = std::move(handlers);
}

void ChatBase::unregister_server_init_handlers(std::string_view destination) {
  auto& tables = state_->server_init_handlers;
  if (const auto found = tables.find(destination); found != tables.end()) tables.erase(found);
}

// The member pointer chooses which notice to send. Tables can be registered under any destination,
// but only these two are called, PLAYER before ACCOUNT.
void ChatBase::call_server_init(std::function<void()> ServerInitHandlers::*member) {
  for (const std::string_view destination : {DESTINATION::PLAYER, DESTINATION::ACCOUNT}) {
    const auto& tables = state_->server_init_handlers;
    const auto found = tables.find(destination);
    if (found == tables.end()) continue;
    // Copied before the call, so a handler may unregister its own table while it runs.
    const std::function<void()> handler = found->second.*member;
    if (handler) handler();
  }
}

void ChatBase::tick() { use<ChatServer>().tick(); }

void ChatBase::close() {
  cut_off_reconnects();
  use<ChatServer>().close();
}

Value ChatBase::curr_voice_channel() const { return state_->curr_voice_channel; }

std::string ChatBase::get_last_error_msg() const { return state_->last_error_msg; }

// The role id comes from Gateway and not from the state, so reports made after player_info was
// cleared can still name the role.
Value ChatBase::common_params_for_connect() const {
  return map({{"role_id", use<Gateway>().player_info()["player_id"].or_else("")},
              {"server_port", use<ChatServer>().get_server_port()}});
}

// --- Reconnecting ---

double ChatBase::retry_connect_delay_time(int64_t index) {
  const double jitter = index > 1 ? static_cast<double>(sdk().random(0, 199)) / 100.0 : 0;
  const double delay = std::floor((2.0 * static_cast<double>(index - 1) + jitter) * 100.0) / 100.0;
  return std::max(1.0, std::min(delay, retry_connect_max_time_gap));
}

void ChatBase::reset_retry_connect_index() { state_->retry_connect_index = 0; }

// The timers themselves are left to fire; the cleared flag, which their callbacks share, stops
// them. Advancing token_fetches also stops a reconnect that has got as far as fetching its token.
void ChatBase::cut_off_reconnects() {
  for (const auto& action : state_->delay_time_action_obj_array) action->enable = false;
  state_->delay_time_action_obj_array.clear();
  state_->token_fetches.advance();
}

// Schedules the next attempt, or ends the cycle. With a maximum of 3, the first three errors each
// schedule one and the fourth reports the loss to the game. In endless mode that fourth error also
// schedules a reconnect, if the player token is present and in date and a player is stored.
void ChatBase::retry_connect() {
  State& state = *state_;
  ChatStates& states = use<ChatStates>();
  if (!states.can_retry_connect()) {
    use<Log>().debug(kTag, "chat_connect: retry_connect refused in state ", states.get_current_state());
    return;
  }
  states.publish(chat_state::RETRY_CONNECT);
  const int64_t now = use<ServerTime>().time();
  // The wait starts short again once the window that opened with its first retry is over: opened
  // at 5000, an error at 6799 still lengthens the wait and one at 6800 opens a new window.
  if (now - state.last_time_for_first_retry_connect >= kRetryWindow) {
    state.retry_connect_index = 0;
    state.last_time_for_first_retry_connect = now;
  }
  state.retry_connect_index = std::min(state.retry_connect_index + 1, kMaxRetryIndex);
  const double delay = retry_connect_delay_time(state.retry_connect_index);
  if (state.retry_connect_times < state.max_retry_times) {
    ++state.retry_connect_times;
    return schedule(false, delay);
  }
  state.retry_connect_times = 0;
  int64_t lost_code = 0;
  if (state.no_limit_retry_connect) {
    const Value token = use<Profile>().get_player_token();
    // A token body without an expire_time reads as 0 and so counts as expired.
    const int64_t expiry = use<Profile>().get_player_token_body()["expire_time"].integer_or(0);
    std::string_view suffix;
    if (!token.has_text()) {
      lost_code = CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_MISS;
      suffix = "token_is_nil";
    } else if (expiry < now) {
      lost_code = CHAT_ERROR_CODES::CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE;
      suffix = "token_is_expired";
    }
    if (!suffix.empty()) {
      use<Stat>().stat_error_with_limit("vuvodez_chat_base", concat("mivo_chat_retry_connect_", suffix),
                                        "mivo_chat_retry_connect", concat("chat_err_", suffix));
      state.player_info = {};
      states.publish(chat_state::NO_PLAYER_TOKEN);
    } else {
      // One and not zero, because the reconnect scheduled below is already the first attempt of
      // the new cycle.
      state.retry_connect_times = 1;
      if (!state.player_info.is_nil()) {
        use<QualityLog>().socket_connect_statistics(chat_state::NO_LIMIT_RECONNECT_AT_NEXT_LOOP,
                                                    common_params_for_connect());
        schedule(true, delay);
      } else {
        states.publish(chat_state::NO_PLAYER_TOKEN);
      }
    }
  }
  // Reached in endless mode too: the game gets ON_CONNECT_LOST with code 0 although another
  // reconnect may be waiting.
  connect_lost(lost_code);
}

void ChatBase::connect_lost(int64_t code) {
  callback_global(HANDLER_NAME::ON_CONNECT_LOST, {code});
  const Value params = common_params_for_connect();
  params.set("last_error_msg", state_->last_error_msg);
  use<QualityLog>().socket_connect_statistics(chat_state::CONNECT_LOST, params, state_->last_error_msg);
}

void ChatBase::schedule(bool next_loop, double delay) {
  auto action = std::make_shared<DelayAction>(DelayAction{.enable = true, .next_loop = next_loop});
  state_->delay_time_action_obj_array.push_back(action);
  use<Log>().debug(kTag, "chat_connect: reconnect in ", delay,
                   " s, reconnect_id=", use<ServerTime>().time_ms());
  use<Timer>().once(Seconds(delay), Callback([this, action] {
                      State& state = *state_;
                      const auto forget = [&] { std::erase(state.delay_time_action_obj_array, action); };
                      if (!action->enable) return forget();
                      if (state.player_info.is_nil()) {
                        use<ChatStates>().publish(chat_state::NO_PLAYER_TOKEN);
                        return forget();
                      }
                      // An ordinary reconnect that fires calls off the others still waiting, so
                      // that they do not connect a second time. One that opens a new cycle leaves
                      // them enabled.
                      if (!action->next_loop) {
                        for (const auto& other : state.delay_time_action_obj_array) other->enable = false;
                      }
                      forget();
                      init_server_v2();
                    }));
}

void ChatBase::on_connection_lost(const std::string& message, std::optional<int64_t> code) {
  State& state = *state_;
  state.connections.advance();
  state.last_error_msg = message;
  reset_caches();
  callback_global(HANDLER_NAME::ON_ERROR, {message, code});
  const Value params = common_params_for_connect();
  params.set("error_msg", message);
  use<QualityLog>().socket_connect_statistics(chat_state::ERROR, params, message);
  retry_connect();
}

// The generation is advanced first, so a step still running finds its mark stale and its `done`
// leaves later queues alone. Steps that were waiting are dropped without being run.
void ChatBase::reset_caches() {
  state_->cache_clears.advance();
  state_->group_steps.clear();
  use<ChatCache>().clear();
  use<Voice>().uninit();
}

// --- Login ---

void ChatBase::login(std::string_view destination, std::function<void(const Value& reply)> cb) {
  use<ChatServer>().login(destination, [this, cb = std::move(cb)](const Value& reply) {
    // A successful login, not a mere connection, clears the count. A server that accepts the
    // socket but refuses each login therefore still uses up the attempts.
    if (reply["code"] == 0) state_->retry_connect_times = 0;
    if (cb) cb(reply);
  });
}

void ChatBase::logout() {
  cut_off_reconnects();
  use<ChatServer>().close();
}

void ChatBase::check_groups_with_login_result(std::string_view destination, const Value& reply, Callback cb) {
  ApiLog& log = use<ApiLog>();
  log.call_api(use<ChatLogUtil>().header(), kTag, "check_groups_with_login_result", "high");
  // A reply without a groups table is treated as a login with no groups, and the rest of the check
  // runs as usual.
  const Value groups = reply["groups"].is_table() ? reply["groups"] : list();
  const Generation::Mark connection = state_->connections.mark();
  const std::string where(destination);
  const auto finish = [this, connection, cb](bool ok) {
    use<ApiLog>().call_api_async_callback(use<ChatLogUtil>().header(), kTag, "check_groups_with_login_result",
                                          "high");
    // The connection of that login has ended: its login is answered all the same, as cut off.
    if (!connection.is_current()) {
      cb(false, CHAT_ERROR_CODES::CODE_LOGIN_FAIL_ON_CHECK_GROUPS, LOGIN_CUT_OFF_MSG);
    } else if (ok) {
      cb(true);
    } else {
      cb(false, GET_PLAYER_INFO_FAIL_CODE, GET_PLAYER_INFO_FAIL_MSG);
    }
  };
  replace_groups_user_info(groups, Callback([this, reply, groups, where, finish, connection] {
                             // The user info arrives later, and the connection may have ended by
                             // then. Going on would refill the caches that reset_caches has
                             // emptied and start voice again; finish(false) reports the login as
                             // cut off, since it looks at the mark before `ok`.
                             if (!connection.is_current()) return finish(false);
                             use<ChatCache>().login_group(groups);
                             use<ChatCache>().set_ignore_data(reply["ignore_data"]);
                             use<Voice>().init();
                             for (const Value& group : groups.items()) join_voice_group(where, group);
                             finish(true);
                           }),
                           Callback([finish] { finish(false); }));
}

// Fetches the scenes until one fetch succeeds; after that, calls return at once. The timeout only
// allows another try and does not make the running fetch stale: its late answer still counts
// unless a newer fetch has begun, in which case neither its answer nor its timer touches the
// flags.
void ChatBase::get_common_scene() {
  State& state = *state_;
  if (state.scenes_fetched || state.scenes_fetching) return;
  state.scenes_fetching = true;
  state.scene_fetches.advance();
  const Generation::Mark fetch = state.scene_fetches.mark();
  use<Timer>().once(kSceneTimeout, Callback([this, fetch] {
                      if (fetch.is_current()) state_->scenes_fetching = false;
                    }));
  use<PlayerInfoScene>().get_scene_infos(list({"chat", "friend", "default", "bbs", "live"}),
                                         Callback([this, fetch](bool ok) {
                                           if (!fetch.is_current()) return;
                                           state_->scenes_fetching = false;
                                           state_->scenes_fetched = ok;
                                         }));
}

// --- Game callbacks ---

void ChatBase::callback_global(std::string_view name, Args args) {
  use<ChatCallbackManager>().global_callback(name, args);
}

void ChatBase::callback_destination(std::string_view destination, std::string_view name, Args args) {
  use<ChatCallbackManager>().callback(destination, name, args);
}

void ChatBase::callback_channel(std::string_view destination, const Value& channel, const Value& short_name,
                                Args args) {
  const Value name = use<ChatCallbackManager>().get_channel_handler_name(channel, short_name);
  // A missing channel or short name gives nil; the warning was logged when the name was built, and
  // nothing is published or called.
  if (name.has_text()) callback_destination(destination, name.text(), args);
}

}  // namespace vuvodez
