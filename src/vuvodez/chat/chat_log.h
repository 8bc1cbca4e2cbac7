// Observability of chat: failure statistics, the common header of chat log records with short summaries
// that carry no chat content, and a span per remote call when tracing is on.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/log/tracing/span.h"

namespace vuvodez {

// `vuvodez_chat_jf`: limited failure statistics.
class ChatJf final : public Module {
 public:
  static constexpr std::string_view LOGIN_FAIL_CAUSE_BY_RPC = "chat_login_fail_cause_by_rpc";
  static constexpr std::string_view LOGIN_FAIL_CAUSE_BY_CHECK_GROUPS =
      "chat_login_fail_cause_by_check_groups";

  using Module::Module;

  void connect_fail(const Value& params);
  void login_fail(std::string_view action, const Value& params);
  void login_result_group_empty(const Value& params);
  void get_latest_session_fail(std::string_view chat_type, const Value& params);
  void get_msg_fail(std::string_view chat_type, const Value& params);
  void send_msg_fail(std::string_view chat_type, const Value& params);
  void get_group_fail(std::string_view chat_type, const Value& params);

  void describe(Exports& exports) override;

 private:
  void event(std::string_view action, const Value& params, std::optional<std::string_view> chat_type = {});
};

// `vuvodez_chat_log_util`: the header of chat log records, and summaries for logs.
class ChatLogUtil final : public Module {
 public:
  using Module::Module;

  // Built at first use and kept until `resset_header`.
  const Value& header();
  void resset_header() { header_ = {}; }

  static Value session_ids(const Value& sessions);
  static Value simple_msg_infos(const Value& messages);
  static Value simple_group_info(const Value& group);
  static Value simple_group_infos(const Value& groups);

  void describe(Exports& exports) override;

 private:
  Value header_;
};

// `vuvodez_chat_rpc_tracing`: a span per chat call while the HTTP client's tracing is on.
class ChatRpcTracing final : public Module {
 public:
  explicit ChatRpcTracing(Sdk& sdk);
  ~ChatRpcTracing() override;

  bool enabled() const;
  // Nothing while tracing is off or without a tracing record in the parameters.
  SpanPtr start_rpc_span(std::string_view method, std::string_view command, const Value& params);
  // Adds "uber-trace-id" to the content header, made when missing.
  Value inject_tracing_header(const SpanPtr& span, Value content_header);
  void stop_rpc_span(const Value& tracing, const SpanPtr& span, const Value& reply);

  // The member table `RPC`. Spans do not cross the bridge: it offers the tracing switch.
  void describe(Exports& exports) override;

 private:
  MivoTracer& tracer();

  std::unique_ptr<MivoTracer> tracer_;
  std::map<std::string, SpanPtr, std::less<>> spans_;
};

}  // namespace vuvodez
