// `chat_model`: what a game holds of the object chat API, one object per user type. Every operation is a
// guarded call: it answers its result (a task id for requests), or the error record {code, message
// "sdk_inner_error"} when the call fails, an argument check for instance. Construction is not guarded.
#pragma once

#include <memory>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ChatBaseHandler;
class ChatModelImpl;

class ChatModel {
 public:
  // init_param: {user_type "player" (default) or "account", old_chat_handler}.
  ChatModel(Sdk& sdk, std::shared_ptr<ChatBaseHandler> handler, const Value& init_param = {});
  ~ChatModel();
  ChatModel(const ChatModel&) = delete;
  ChatModel& operator=(const ChatModel&) = delete;

  Value tick();
  // True when func(task id, task name, result) will hear the result of the request issued last.
  Value add_callback(const Value& task_id, Callback func);
  Value get_session_msg(const Value& iter_data, const Value& search_direction, const Value& max_msg_count);
  Value get_to_user_session_id(const Value& user_id);
  Value send_rich_text(const Value& session_id, const Value& data, const Value& at_list = {});
  Value send(const Value& session_id, const Value& content, const Value& at_list = {});
  Value resend(const Value& send_id);
  Value create_to_user_session(const Value& to_id);
  Value set_msg_received(const Value& session_id, const Value& received_ts = {});
  Value create_group(const Value& members, const Value& invite_msg, const Value& info);
  Value add_group_member(const Value& adds, const Value& invite_msg, const Value& group_id);
  Value reply_add_group_member(const Value& reply_msg, const Value& is_agree, const Value& group_id);
  Value remove_group_member(const Value& removes, const Value& remove_msg, const Value& group_id);
  Value update_group(const Value& info, const Value& group_id);
  Value delete_group(const Value& group_id);
  Value exit_group(const Value& group_id);
  Value get_group_be_invited_history();
  Value report_msg(const Value& report_type_id, const Value& report_desc, const Value& session_id,
                   const Value& msg_id);
  Value get_chat_config();
  Value set_chat_config(const Value& chat_config);
  Value destroy();

  ChatModelImpl& impl() { return *impl_; }

 private:
  template <class F>
  Value guard(F operation);

  Sdk& sdk_;
  std::shared_ptr<ChatModelImpl> impl_;
};

}  // namespace vuvodez
