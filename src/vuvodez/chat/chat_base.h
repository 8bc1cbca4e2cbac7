// `vuvodez_chat_base`: what role chat and account chat share: the connection lifecycle with its chat token
// and reconnect policy, session ids and reply checks, the user-information fill of messages, sessions and
// groups, the request wrappers, and the processing of pushes into the group cache.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The kind of a session id, read from the live records without copies.
struct SessionTypeInfo {
  std::string type;  // "personal", "group" or "system"
  std::string from;
  std::string personal_user_type;  // "player", "account" or "cs"; personal sessions only
  std::string from_chat_user_id;
  std::string my;
  std::string my_chat_user_id;

  Value to_value() const;
};

class ChatBase final : public Module {
 public:
  static constexpr std::string_view TYPE_PERSONAL = "personal";
  static constexpr std::string_view TYPE_GROUP = "group";
  static constexpr int64_t GET_PLAYER_INFO_FAIL_CODE = -400001;
  static constexpr std::string_view GET_PLAYER_INFO_FAIL_MSG = "get player info fail";

  explicit ChatBase(Sdk& sdk);
  ~ChatBase() override;

  // (absent auto_login means true; a number of retry_times ends unlimited reconnects)
  void init(const Value& auto_login = {}, const Value& retry_times = {});
  bool auto_login() const;
  void init_server();
  void init_server_v2();
  void retry_connect();
  void reset_retry_connect_index();
  // Sends the destination's login; cb gets the reply or the time-out record.
  void login(std::string_view destination, std::function<void(const Value& reply)> cb);
  void logout();
  Value common_params_for_connect() const;
  std::string get_last_error_msg() const;

  SessionTypeInfo get_session_type(std::string_view session_id) const;
  // "" while no role is online.
  std::string personal_session_id(const Value& player_id) const;
  // False for a reply with code 0; otherwise cb(false, code, message) (when both are given) and true.
  bool check_ret_fail(const Callback& cb, const Value& reply, std::string_view stat_name);
  bool is_ignore_session(std::string_view session_id) const;

  void callback_global(std::string_view name, Args args = {});
  void callback_destination(std::string_view destination, std::string_view name, Args args = {});

  // The fills answer once: cb(the same list) or fail_cb().
  void replace_msgs_user_info_before_cb(const Value& messages, Callback cb, Callback fail_cb);
  void replace_latest_sessions_user_info_before_cb(const Value& sessions, Callback cb, Callback fail_cb);
  void replace_array_player_before_cb(const Value& entries, Callback cb, Callback fail_cb);
  void replace_groups_user_info(const Value& groups, Callback cb, Callback fail_cb);

  // cb(true, values...) or cb(false, code, message).
  void get_latest_session(std::string_view destination, Callback cb);
  void get_msg(std::string_view destination, const Value& session_id, const Value& options, Callback cb);
  void set_msg_received(std::string_view destination, const Value& session_id, const Value& msg_id,
                        Callback cb);
  void set_msg_received_with_ts(std::string_view destination, const Value& session_id, const Value& ts,
                                Callback cb);
  void get_agora_channel_token(const Value& group_id, const Value& versions, Callback cb);
  void global_player_search(const Value& search_data, const Value& options, Callback cb);
  void set_global_search_cb(Callback cb);

  void describe(Exports& exports) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vuvodez
