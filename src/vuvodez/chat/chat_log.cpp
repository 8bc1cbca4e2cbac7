#include "vuvodez/chat/chat_log.h"

#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/tracing/span_context.h"
#include "vuvodez/log/tracing/tags.h"
#include "vuvodez/log/tracing/tracer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kJfTag = "chat#chat_jf";
constexpr std::string_view kTraceTag = "chat#rpc_tracing";
constexpr std::string_view kErrorType = "chat_err";

Value text_or(const Value& value, std::string_view fallback) {
  return value.is_nil() ? Value(fallback) : value;
}

}  // namespace

// --- Statistics ---

void ChatJf::event(std::string_view action, const Value& params, std::optional<std::string_view> chat_type) {
  const Value fields = params.is_table() ? params : map();
  fields.set("is_priority_high", true);
  if (chat_type) fields.set("_chat_type", *chat_type);
  use<Stat>().stat_error_with_limit(kJfTag, concat(action, "-", kErrorType), action, kErrorType, fields);
}

void ChatJf::connect_fail(const Value& params) { event("chat_connect_fail", params); }
void ChatJf::login_fail(std::string_view action, const Value& params) { event(action, params); }
void ChatJf::login_result_group_empty(const Value& params) { event("chat_login_group_empty", params); }
void ChatJf::get_latest_session_fail(std::string_view chat_type, const Value& params) {
  event("chat_get_latest_session_fail", params, chat_type);
}
void ChatJf::get_msg_fail(std::string_view chat_type, const Value& params) {
  event("chat_get_msg_fail", params, chat_type);
}
void ChatJf::send_msg_fail(std::string_view chat_type, const Value& params) {
  event("chat_send_msg_fail", params, chat_type);
}
void ChatJf::get_group_fail(std::string_view chat_type, const Value& params) {
  event("chat_get_group_fail", params, chat_type);
}

void ChatJf::describe(Exports& exports) {
  exports.function("connect_fail", &ChatJf::connect_fail);
  exports.function("login_fail",
                   [this](std::string action, const Value& params) { login_fail(action, params); });
  exports.function("login_result_group_empty", &ChatJf::login_result_group_empty);
  const auto by_chat_type = [this](void (ChatJf::*fail)(std::string_view, const Value&)) {
    return [this, fail](std::string chat_type, const Value& params) { (this->*fail)(chat_type, params); };
  };
  exports.function("get_latest_session_fail", by_chat_type(&ChatJf::get_latest_session_fail));
  exports.function("get_msg_fail", by_chat_type(&ChatJf::get_msg_fail));
  exports.function("send_msg_fail", by_chat_type(&ChatJf::send_msg_fail));
  exports.function("get_group_fail", by_chat_type(&ChatJf::get_group_fail));
  // Callers report these two as well; neither is an event, so nothing is sent.
  exports.function("login_succ", [](const Value&) {});
  exports.function("re_login", [](const Value&) {});
  Exports types = exports.group("ACTION_TYPE");
  types.constant("ERROR", kErrorType);
  types.constant("EVENT", "chat_event");
  Exports actions = exports.group("ACTION");
  actions.constant("CONNECT_FAIL", "chat_connect_fail");
  actions.constant("LOGIN_GROUP_EMPTY", "chat_login_group_empty");
  actions.constant("LOGIN_FAIL_CAUSE_BY_RPC", LOGIN_FAIL_CAUSE_BY_RPC);
  actions.constant("LOGIN_FAIL_CAUSE_BY_CHECK_GROUPS", LOGIN_FAIL_CAUSE_BY_CHECK_GROUPS);
  actions.constant("GET_LATEST_SESSION_FAIL", "chat_get_latest_session_fail");
  actions.constant("GET_MSG_FAIL", "chat_get_msg_fail");
  actions.constant("SEND_MSG_FAIL", "chat_send_msg_fail");
  actions.constant("GET_GROUP_FAIL", "chat_get_group_fail");
}

// --- Log records ---

const Value& ChatLogUtil::header() {
  if (!header_.is_nil()) return header_;
  const Value facts = map();
  facts.set("player_id", use<Gateway>().player_info()["player_id"]);
  facts.set("brand", use<Stat>().dev_info()["brand"]);
  const Value server = use<ChatServer>().get_curr_socket_server();
  // The port is named also for a server whose address is empty.
  if (server["addr"].has_text()) facts.set("socket_addr", server["addr"]);
  facts.set("socket_port", server["port"]);
  const Voice& voice = use<Voice>();
  facts.set("voice_channel", voice.get_curr_channel_id());
  facts.set("voice_state", voice.get_state());
  facts.set("voice_mute", voice.get_mute_local_value());
  header_ = ApiLog::encode_header(facts);
  return header_;
}

void ChatLogUtil::describe(Exports& exports) {
  exports.function("header", [this] { return header(); });
  exports.function("resset_header", &ChatLogUtil::resset_header);
  exports.function("session_ids", &ChatLogUtil::session_ids);
  exports.function("simple_msg_infos", &ChatLogUtil::simple_msg_infos);
  exports.function("simple_group_info", &ChatLogUtil::simple_group_info);
  exports.function("simple_group_infos", &ChatLogUtil::simple_group_infos);
}

Value ChatLogUtil::session_ids(const Value& sessions) {
  Value ids = list();
  for (const Value& session : sessions.items()) {
    const Value id = session["session_info"]["id"];
    if (!id.is_nil()) ids.push(id);
  }
  return ids;
}

Value ChatLogUtil::simple_msg_infos(const Value& messages) {
  Value infos = list();
  for (const Value& message : messages.items()) {
    if (message["msg_id"].is_nil()) continue;
    infos.push(map({{"msg_id", message["msg_id"]}, {"session_id", message["session_id"]}}));
  }
  return infos;
}

Value ChatLogUtil::simple_group_info(const Value& group) {
  if (!group.is_table()) return map();
  Value members = list();
  for (const Value& member : group["member_infos"].items()) {
    members.push(map({{"user_id", text_or(member["user_id"], "uid_miss")},
                      {"user_type", text_or(member["user_type"], "utype_miss")}}));
  }
  const Value attr = group["attr"];
  return map({{"group_id", text_or(group["group_id"], "id_miss")},
              {"name", text_or(group["info"]["name"], "name_miss")},
              {"type", text_or(group["info"]["type"], "type_miss")},
              {"enable_voice", attr["enable_voice"].is_true()},
              {"voice_channel_mode", text_or(attr["voice_channel_mode"], "mode_miss")},
              {"sync_member", attr["sync_member"].is_true()},
              {"member_infos", members}});
}

Value ChatLogUtil::simple_group_infos(const Value& groups) {
  Value infos = list();
  for (const Value& group : groups.items()) infos.push(simple_group_info(group));
  return infos;
}

// --- Tracing ---

ChatRpcTracing::ChatRpcTracing(Sdk& sdk) : Module(sdk) {}
ChatRpcTracing::~ChatRpcTracing() = default;

bool ChatRpcTracing::enabled() const { return use<HttpTracing>().opentracing_enable(); }

void ChatRpcTracing::describe(Exports& exports) {
  exports.group("RPC").function("opentracing_enable", [this] { return enabled(); });
}

MivoTracer& ChatRpcTracing::tracer() {
  if (!tracer_) tracer_ = TracerBuilder(sdk(), "vuvodez").build();
  return *tracer_;
}

SpanPtr ChatRpcTracing::start_rpc_span(std::string_view method, std::string_view command,
                                       const Value& params) {
  if (!enabled()) return nullptr;
  const Value tracing = params["_opentracing"];
  if (!tracing.is_map()) return nullptr;
  const Value business = tracing["span_buz"];
  const std::string name = business.has_text() ? business.text() : std::string(method);
  SpanBuilder builder = tracer().build_span(name);
  if (business.has_text() && !tracing["reference"].is_nil()) {
    if (const auto found = spans_.find(business.text()); found != spans_.end()) {
      builder.as_child_of_span(found->second.get());
    }
  }
  return builder.with_tag(TAGS::HTTP_URL, command)
      .with_tag(TAGS::HTTP_METHOD, method)
      .with_tag(TAGS::SPAN_KIND, TAGS::SPAN_KIND_CLIENT)
      .start();
}

Value ChatRpcTracing::inject_tracing_header(const SpanPtr& span, Value content_header) {
  if (!enabled() || !span) return content_header;
  const MivoSpanContext& context = span->context();
  if (!context.has_trace()) return content_header;
  use<Log>().debug(kTraceTag, "RPC_trace_id=", context.get_trace_id());
  if (!content_header.is_table()) content_header = map();
  content_header.set(TAGS::INJECT_HTTP_HEADER, concat(context.get_trace_id(), ":", context.get_span_id(), ":",
                                                      context.get_parent_id(), ":", "1"));
  return content_header;
}

void ChatRpcTracing::stop_rpc_span(const Value& tracing, const SpanPtr& span, const Value& reply) {
  if (!enabled() || !span) return;
  const Value code = reply["code"];
  span->set_tag(TAGS::HTTP_STATUS, code.is_nil() ? Value("-1") : Value(to_text(code)));
  span->finish_now();
  const Value business = tracing["span_buz"];
  if (!business.has_text()) return;
  if (tracing["reference"] == TAGS::FOLLOWS_FROM) return;
  spans_[business.text()] = span;
}

}  // namespace vuvodez
