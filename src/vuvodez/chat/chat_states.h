// `vuvodez_chat_states`: the states of the role-chat connection, and the current one. Nobody sets it here:
// whoever moves the connection on publishes the state on "chat_update_state", and this module follows.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace chat_state {
inline constexpr std::string_view NO_PLAYER_TOKEN = "no_player_token";
inline constexpr std::string_view GET_PLAYER_TOKEN = "get_player_token";
inline constexpr std::string_view GET_PLAYER_TOKEN_AUTO_LOGIN = "get_player_token_auto_login";
inline constexpr std::string_view GET_CHAT_TOKEN = "get_chat_token";
inline constexpr std::string_view CONNECT_INVOKE = "connect_invoke";
inline constexpr std::string_view CONNECT_START = "connect_start";
inline constexpr std::string_view CONNECTING = "connecting";
inline constexpr std::string_view CONNECTED = "connected";
inline constexpr std::string_view DISCONNECT = "disconnect";
inline constexpr std::string_view CONNECT_ERROR = "connect_error";
inline constexpr std::string_view ERROR = "error";
inline constexpr std::string_view LOGIN_SUCC = "login_succ";
inline constexpr std::string_view LOGIN_FAIL = "login_fail";
inline constexpr std::string_view RETRY_CONNECT = "retry_connect";
inline constexpr std::string_view SERVER_OFFLINE = "server_offline";
inline constexpr std::string_view USER_CLOSE = "user_close";
// Labels of the connection statistics; never published as states.
inline constexpr std::string_view NO_LIMIT_RECONNECT_AT_NEXT_LOOP = "no_limit_reconnect_at_next_loop";
inline constexpr std::string_view CONNECT_LOST = "connect_lost";
}  // namespace chat_state

class ChatStates final : public Module {
 public:
  using Module::Module;

  // Follows the topic; later calls do nothing.
  void init();
  const std::string& get_current_state() const { return current_state_; }
  // Back to "no_player_token", unpublished.
  void reset_current_state();
  bool can_retry_connect() const;

  // Publishes a state on "chat_update_state"; login results carry {destination}.
  void publish(std::string_view state, const Value& login_result = {});

  void describe(Exports& exports) override;

 private:
  void on_state(const Value& state, const Value& login_result);

  std::string current_state_{chat_state::NO_PLAYER_TOKEN};
  bool subscribed_ = false;
};

}  // namespace vuvodez
