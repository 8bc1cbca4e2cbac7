/*
 * Tracks the current role-chat state by listening to the topic on which the state is announced.
 * `publish` only sends: the stored state changes when the subscription made by `init` hands the
 * message to `on_state`, so before `init` a published state leaves `current_state_` as it was.
 * `reset_current_state` is the exception and writes the field directly, without telling
 * subscribers.
 */
#include "vuvodez/chat/chat_states.h"

#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#chat_states";

}  // namespace

void ChatStates::init() {
  // A second subscription would run `on_state` twice for one published state.
  if (subscribed_) return;
  subscribed_ = true;
  use<Topics>().subscribe(
      topic::chat::UPDATE_STATE,
      Callback([this](const Value& state, const Value& result) { on_state(state, result); }));
}

void ChatStates::reset_current_state() { current_state_ = chat_state::NO_PLAYER_TOKEN; }

// States of an attempt under way, such as "connecting" or "get_chat_token", answer false, and so
// does the initial "no_player_token".
bool ChatStates::can_retry_connect() const {
  using namespace chat_state;
  for (const std::string_view retryable :
       {CONNECT_ERROR, ERROR, SERVER_OFFLINE, USER_CLOSE, LOGIN_FAIL, DISCONNECT, GET_PLAYER_TOKEN}) {
    if (current_state_ == retryable) return true;
  }
  return false;
}

void ChatStates::publish(std::string_view state, const Value& login_result) {
  if (login_result.is_nil()) return use<Topics>().publish(topic::chat::UPDATE_STATE, state);
  use<Topics>().publish(topic::chat::UPDATE_STATE, state, login_result);
}

void ChatStates::on_state(const Value& state, const Value& login_result) {
  // A state that is not text is dropped and the previous one stays. Text is not checked against
  // the known names.
  if (!state.is_text()) return;
  const std::string& name = state.text();
  if (name == chat_state::LOGIN_SUCC || name == chat_state::LOGIN_FAIL) {
    // A login result without a destination is dropped here too, so a bare "login_succ" never
    // becomes the current state.
    if (login_result["destination"] != DESTINATION::PLAYER) return;  // Account chat and badges don't count.
  }
  current_state_ = name;
  use<Log>().debug(kTag, "current_chat_state=", name);
}

void ChatStates::describe(Exports& exports) {
  exports.function("init", &ChatStates::init);
  exports.function("get_current_state", [this] { return current_state_; });
  exports.function("reset_current_state", &ChatStates::reset_current_state);
  exports.function("can_retry_connect", &ChatStates::can_retry_connect);
  // The exported value is the name in lower case, "CONNECT_LOST" giving "connect_lost". This
  // matches the constants in the header only while their text follows the same pattern.
  for (const std::string_view name :
       {"NO_PLAYER_TOKEN", "GET_PLAYER_TOKEN", "GET_PLAYER_TOKEN_AUTO_LOGIN", "GET_CHAT_TOKEN",
        "CONNECT_INVOKE", "CONNECT_START", "CONNECTING", "CONNECTED", "DISCONNECT", "CONNECT_ERROR", "ERROR",
        "LOGIN_SUCC", "LOGIN_FAIL", "RETRY_CONNECT", "SERVER_OFFLINE", "USER_CLOSE",
        "NO_LIMIT_RECONNECT_AT_NEXT_LOOP", "CONNECT_LOST"}) {
    exports.constant(name, to_lower(name));
  }
}

}  // namespace vuvodez
