#include "vuvodez/chat/chat_functions.h"

#include "vuvodez/chat/chat_base.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_states.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kHigh = LOG_LEVEL::HIGH;
constexpr std::string_view kLow = LOG_LEVEL::LOW;

// Callback records of a page of messages: one per started block of five messages that have an id.
size_t message_blocks(Args results) {
  if (!results[0].truthy()) return 1;
  size_t counted = 0;
  for (const Value& message : results[1].items()) counted += message["msg_id"].is_nil() ? 0 : 1;
  return (counted + 4) / 5;
}

}  // namespace

ChatFunctions::ChatFunctions(Sdk& sdk, std::string_view destination, std::string_view tag, PageRecords pages)
    : sdk_(sdk), destination_(destination), tag_(tag), pages_(pages) {}

void ChatFunctions::follow_state(std::string& state) {
  sdk_.use<Topics>().subscribe(
      topic::chat::UPDATE_STATE, Callback([this, &state](const Value& changed, const Value& result) {
        if (!changed.is_text()) return;
        if ((changed == chat_state::LOGIN_SUCC || changed == chat_state::LOGIN_FAIL) &&
            result["destination"] != destination_) {
          return;
        }
        state = changed.text();
      }));
}

ServerInitHandlers ChatFunctions::server_init_handlers(bool& login_succ, bool& token_process) {
  return {.on_server_init_start = [&login_succ] { login_succ = false; },
          .get_chat_token_start =
              [this, &token_process] {
                token_process = true;
                sdk_.use<Log>().debug(tag_, "exec get_chat_token_start");
              },
          .get_chat_token_end =
              [this, &token_process] {
                token_process = false;
                sdk_.use<Log>().debug(tag_, "exec get_chat_token_end");
              }};
}

// The header is made at its first use, written or not, so that it holds what stood then.
void ChatFunctions::record_call(std::string_view api, std::string_view weight) {
  const Value& header = sdk_.use<ChatLogUtil>().header();
  ApiLog& log = sdk_.use<ApiLog>();
  if (log.is_written(weight, tag_)) log.call_api(header, tag_, api, weight);
}

void ChatFunctions::record_sync_return(std::string_view api, std::string_view weight) {
  const Value& header = sdk_.use<ChatLogUtil>().header();
  ApiLog& log = sdk_.use<ApiLog>();
  if (log.is_written(weight, tag_)) log.call_api_sync_return(header, tag_, api, weight);
}

Callback ChatFunctions::forward(std::string_view api, std::string_view weight, Callback cb,
                                std::function<void(Args)> on_answer, size_t (*records)(Args),
                                std::string_view cb_weight) {
  record_call(api, weight);
  return Callback([this, api = std::string(api), weight = std::string(cb_weight.empty() ? weight : cb_weight),
                   cb, on_answer = std::move(on_answer), records](Args results) {
    if (on_answer) on_answer(results);
    cb.apply(results);
    const size_t count = records ? records(results) : 1;
    for (size_t i = 0; i < count; ++i) {
      sdk_.use<ApiLog>().call_api_async_callback(sdk_.use<ChatLogUtil>().header(), tag_, api, weight, {}, cb);
    }
  });
}

std::function<void(Args)> ChatFunctions::on_send_answer(std::string_view method, const std::string& send_id) {
  return [this, method = std::string(method), send_id](Args results) {
    if (results[0].truthy()) return void(re_send_id_.erase(send_id));
    sdk_.use<ChatJf>().send_msg_fail(destination_,
                                     map({{"method", method}, {"code", results[1]}, {"msg", results[2]}}));
  };
}

Value ChatFunctions::resend_record(const Value& send_id) const {
  const auto found = re_send_id_.find(to_text(send_id));
  return found == re_send_id_.end() ? Value() : found->second;
}

void ChatFunctions::get_msg(const Value& session_id, const Value& options, Callback cb) {
  const bool blocks = pages_ == PageRecords::kPerBlock;
  sdk_.use<ChatBase>().get_msg(
      destination_, session_id, options.is_table() ? options : map(),
      forward(
          "get_msg", blocks ? kHigh : kLow, cb,
          [this](Args results) {
            if (results[0].truthy()) return;
            sdk_.use<ChatJf>().get_msg_fail(destination_, map({{"code", results[1]}, {"msg", results[2]}}));
          },
          blocks ? message_blocks : nullptr));
}

void ChatFunctions::get_msg_by_id(const Value& session_id, const Value& msg_ids, Callback cb) {
  const bool blocks = pages_ == PageRecords::kPerBlock;
  sdk_.use<ChatBase>().get_msg_by_id(
      destination_, session_id, msg_ids,
      forward(
          "get_msg_by_id", kHigh, cb,
          [this](Args results) {
            if (results[0].truthy()) return;
            sdk_.use<ChatJf>().get_msg_fail(
                destination_, map({{"code", results[1]}, {"msg", results[2]}, {"type", "get_msg_by_id"}}));
          },
          blocks ? message_blocks : nullptr, blocks ? kHigh : kLow));
}

void ChatFunctions::set_msg_received(const Value& session_id, const Value& msg_id, Callback cb) {
  sdk_.use<ChatBase>().set_msg_received(destination_, session_id, msg_id,
                                        forward("set_msg_received", kLow, cb));
}

void ChatFunctions::set_msg_received_with_ts(const Value& session_id, const Value& ts, Callback cb) {
  sdk_.use<ChatBase>().set_msg_received_with_ts(destination_, session_id, ts,
                                                forward("set_msg_received_with_ts", kLow, cb));
}

std::function<void(Args)> ChatFunctions::on_latest_session_answer(int api_version) {
  return [this, api_version](Args results) {
    if (results[0].truthy()) return;
    sdk_.use<ChatJf>().get_latest_session_fail(
        destination_, map({{"api_version", api_version}, {"code", results[1]}, {"msg", results[2]}}));
  };
}

void ChatFunctions::get_latest_session(Callback cb) {
  sdk_.use<ChatBase>().get_latest_session(
      destination_, forward("get_latest_session", kHigh, cb, on_latest_session_answer(1)));
}

void ChatFunctions::get_latest_session_v2(Callback cb) {
  sdk_.use<ChatBase>().get_latest_session_v2(
      destination_, forward("get_latest_session_v2", kHigh, cb, on_latest_session_answer(2)));
}

void ChatFunctions::send_text_msg(const Value& text, const Value& session_id, Callback cb,
                                  const Value& at_list) {
  const std::string send_id = sdk_.use<ChatServer>().send_id();
  const Callback answer = forward("send_text_msg", kHigh, cb, on_send_answer("send_text_msg", send_id));
  re_send_id_[send_id] = map({{"text", text}, {"session_id", session_id}, {"at_list", at_list}});
  sdk_.use<ChatBase>().send_text_msg(destination_, send_id, text, session_id, at_list, answer);
}

void ChatFunctions::resend_text_msg(const Value& send_id, Callback cb) {
  const Callback answer =
      forward("resend_text_msg", kHigh, cb, on_send_answer("resend_text_msg", to_text(send_id)));
  sdk_.use<ChatBase>().resend_text_msg(destination_, resend_record(send_id), send_id, answer);
}

void ChatFunctions::send_rich_text_msg(const Value& text, const Value& extend_data, const Value& session_id,
                                       Callback cb, const Value& at_list) {
  const std::string send_id = sdk_.use<ChatServer>().send_id();
  const Callback answer =
      forward("send_rich_text_msg", kHigh, cb, on_send_answer("send_rich_text_msg", send_id));
  re_send_id_[send_id] =
      map({{"text", text}, {"extend_data", extend_data}, {"session_id", session_id}, {"at_list", at_list}});
  sdk_.use<ChatBase>().send_rich_text_msg(destination_, send_id, text, extend_data, session_id, answer,
                                          at_list);
}

void ChatFunctions::resend_rich_text_msg(const Value& send_id, Callback cb) {
  const Callback answer =
      forward("resend_rich_text_msg", kHigh, cb, on_send_answer("resend_rich_text_msg", to_text(send_id)));
  sdk_.use<ChatBase>().resend_rich_text_msg(destination_, resend_record(send_id), send_id, answer);
}

void ChatFunctions::send_resource_msg(const Value& text, const Value& res_type, const Value& res_id,
                                      const Value& extend_data, const Value& session_id, const Value& at_list,
                                      Callback cb) {
  const std::string send_id = sdk_.use<ChatServer>().send_id();
  const Callback answer =
      forward("send_resource_msg", kHigh, cb, on_send_answer("send_resource_msg", send_id));
  re_send_id_[send_id] = map({{"text", text},
                              {"res_type", res_type},
                              {"res_id", res_id},
                              {"extend_data", extend_data},
                              {"session_id", session_id},
                              {"at_list", at_list}});
  sdk_.use<ChatBase>().send_resource_msg(destination_, text, res_type, res_id, extend_data, session_id,
                                         at_list, send_id, answer);
}

void ChatFunctions::resend_resource_msg(const Value& send_id, Callback cb) {
  const Callback answer =
      forward("resend_resource_msg", kHigh, cb, on_send_answer("resend_resource_msg", to_text(send_id)));
  sdk_.use<ChatBase>().resend_resource_msg(destination_, resend_record(send_id), send_id, answer);
}

void ChatFunctions::send_custom(const Value& custom, const Value& session_id, Callback cb,
                                const Value& at_list) {
  sdk_.use<ChatBase>().send_custom(
      destination_, custom, session_id,
      forward("send_custom", kHigh, cb,
              [this](Args results) {
                if (results[0].truthy()) return;
                sdk_.use<ChatJf>().send_msg_fail(
                    destination_,
                    map({{"method", "send_custom"}, {"code", results[1]}, {"msg", results[2]}}));
              }),
      at_list);
}

void ChatFunctions::get_chat_config(Callback cb) {
  sdk_.use<ChatBase>().get_chat_config(destination_, forward("get_chat_config", kLow, cb));
}

void ChatFunctions::set_chat_config(const Value& chat_config, Callback cb) {
  sdk_.use<ChatBase>().set_chat_config(destination_, chat_config, forward("set_chat_config", kHigh, cb));
}

}  // namespace vuvodez
