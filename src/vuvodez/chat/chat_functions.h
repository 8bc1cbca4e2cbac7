// The requests that role chat and account chat offer alike, for one destination and under one log tag: each
// writes its API records, answers the caller, records its failure statistics, and the sends keep their
// resend records until a send or resend under that send id succeeds.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Sdk;
struct ServerInitHandlers;

class ChatFunctions {
 public:
  // How the page requests record themselves: role chat writes the call and callback records of `get_msg`
  // and `get_msg_by_id` at the info level, one callback record per started block of five messages; account
  // chat writes those callback records at the debug level, once per answer, and `get_msg`'s call record too.
  enum class PageRecords { kPerBlock, kOnce };

  ChatFunctions(Sdk& sdk, std::string_view destination, std::string_view tag, PageRecords pages);

  // Keeps `state` at the chat's published state, where a login's result counts only for this destination.
  void follow_state(std::string& state);

  void record_call(std::string_view api, std::string_view weight);
  void record_sync_return(std::string_view api, std::string_view weight);
  // Writes the call record; the callback it gives runs `on_answer`, answers the caller and writes the
  // callback records (one, or as many as `records` counts) at `cb_weight` (the call's when empty).
  // The chat base's notices for this interface: a new connection drops its login, and a chat-token fetch
  // marks `token_process` from its start to its end.
  ServerInitHandlers server_init_handlers(bool& login_succ, bool& token_process);
  Callback forward(std::string_view api, std::string_view weight, Callback cb,
                   std::function<void(Args)> on_answer = {}, size_t (*records)(Args) = nullptr,
                   std::string_view cb_weight = {});

  void get_msg(const Value& session_id, const Value& options, Callback cb);
  void get_msg_by_id(const Value& session_id, const Value& msg_ids, Callback cb);
  void set_msg_received(const Value& session_id, const Value& msg_id, Callback cb);
  void set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb);
  void get_latest_session(Callback cb);
  void get_latest_session_v2(Callback cb);
  void send_text_msg(const Value& text, const Value& session_id, Callback cb, const Value& at_list);
  void resend_text_msg(const Value& send_id, Callback cb);
  void send_rich_text_msg(const Value& text, const Value& extend_data, const Value& session_id, Callback cb,
                          const Value& at_list);
  void resend_rich_text_msg(const Value& send_id, Callback cb);
  void send_resource_msg(const Value& text, const Value& res_type, const Value& res_id,
                         const Value& extend_data, const Value& session_id, const Value& at_list,
                         Callback cb);
  void resend_resource_msg(const Value& send_id, Callback cb);
  void send_custom(const Value& custom, const Value& session_id, Callback cb, const Value& at_list);
  void get_chat_config(Callback cb);
  void set_chat_config(const Value& chat_config, Callback cb);
  // Drops every resend record.
  void forget_resends() { re_send_id_.clear(); }

 private:
  std::function<void(Args)> on_send_answer(std::string_view method, const std::string& send_id);
  std::function<void(Args)> on_latest_session_answer(int api_version);
  Value resend_record(const Value& send_id) const;

  Sdk& sdk_;
  std::string destination_;
  std::string tag_;
  PageRecords pages_;
  std::map<std::string, Value, std::less<>> re_send_id_;
};

}  // namespace vuvodez
