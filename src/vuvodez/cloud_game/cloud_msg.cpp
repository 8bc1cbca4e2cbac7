#include "vuvodez/cloud_game/cloud_msg.h"

#include <array>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/kept_texts.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/js_bridge_adapter.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#message";
constexpr size_t kMaxValues = 8;
constexpr std::string_view kTooManyValues = "参数不能大于8";

std::string key_of(size_t index) { return concat("v", index + 1); }

// `entries[key] = value`, in the spare entry when there is one, which is left empty or gone.
template <class Map>
void put_reusing(Map& entries, typename Map::node_type& spare, const std::string& key,
                 typename Map::mapped_type value) {
  if (spare.empty()) {
    entries[key] = std::move(value);
    return;
  }
  spare.key() = key;
  spare.mapped() = std::move(value);
  auto put = entries.insert(std::move(spare));
  if (put.inserted) return;
  put.position->second = std::move(put.node.mapped());
  put.node.mapped() = {};
  spare = std::move(put.node);
}

// A function becomes a callback id under `func_id_key`; a table is copied one level deep with its functions
// turned so.
Value encode_argument(CloudMessages& messages, const Value& argument, bool save_func,
                      const Value& func_id_key) {
  const auto as_id = [&](const Value& function) {
    const std::string id = messages.gen_fun_id();
    messages.register_callback(id, function.callback(), save_func);
    const Value reference = map_with_room(1);
    reference.put(func_id_key, id);
    return reference;
  };
  if (argument.is_callback()) return as_id(argument);
  if (!argument.is_table()) return argument;
  const Value copy = argument.is_list() ? list() : map();
  for (const Value::Entry& entry : argument.entries()) {
    copy.put(entry.key, entry.value.is_callback() ? as_id(entry.value) : entry.value);
  }
  return copy;
}

}  // namespace

Value param_encode(Args values) {
  if (values.size() > kMaxValues) throw Error(std::string(kTooManyValues));
  Value param = map();
  for (size_t i = 0; i < values.size(); ++i) param.set(key_of(i), values[i]);
  return param;
}

Values param_decode(const Value& param) {
  Values values;
  for (size_t i = 0; i < kMaxValues; ++i) values.push(param[key_of(i)]);
  return values;
}

// --- What both ends share ---

void CloudMessages::load() {
  use<JsBridgeAdapter>().output2 = [this](const Value& id, const Value& payload) {
    // A callback id is a text or a number; anything else would reach the peer as its text form.
    if (!id.is_text() && !id.is_number()) {
      use<Log>().warn(kTag, "an invoke result whose callback id is a ", id.type_name(), " is not sent");
      return;
    }
    send_invoke_result(id.is_text() ? id : Value(to_text(id)), payload);
  };
}

std::string CloudMessages::gen_fun_id() {
  func_id_ = (func_id_ + 1) % MAX_ID;
  return std::to_string(func_id_);
}

void CloudMessages::register_callback(const std::string& id, Callback callback, bool save_func) {
  put_reusing(save_func ? save_remote_calls_ : cache_remote_calls_, spare_call_, id, std::move(callback));
}

bool CloudMessages::call_result(const std::string& id, Args values) {
  Callback callback;
  if (const auto once = cache_remote_calls_.find(id); once != cache_remote_calls_.end()) {
    Calls::node_type entry = cache_remote_calls_.extract(once);
    callback = std::move(entry.mapped());
    spare_call_ = std::move(entry);
  } else if (const auto saved = save_remote_calls_.find(id); saved != save_remote_calls_.end()) {
    callback = saved->second;
  } else {
    return false;
  }
  callback.apply(values);
  return true;
}

void CloudMessages::send_invoke_result(const Value& func_id, const Value& payload) {
  if (!sender_) {
    use<Log>().warn(kTag, "an invoke result for ", func_id, " has no message channel");
    return;
  }
  // The text that encoding {msg_name, func_id, params} gives, written around the payload.
  std::string& written = result_text_;
  written.clear();
  written.append(R"({"msg_name":")").append(MSG_NAMES::MSG_INVOKE_RESULT).append(R"(","func_id":)");
  json::append_text(written, func_id.view());
  bool sound = true;
  if (!payload.is_nil()) {
    written += R"(,"params":)";
    sound = json::encode_to(written, payload, json::EmptyTables::kByKind, 1);
  }
  written += '}';
  const Value text = sound ? Value(std::string_view(written)) : Value("");
  keep_usual_room(written);
  sender_->_send_data(func_id, text, {}, {});
}

void CloudMessages::describe(Exports& exports) {
  exports.constant("MSG_NAMES", map({{"MSG_RESPONSE", MSG_NAMES::MSG_RESPONSE},
                                     {"MSG_INVOKE_REMOTE", MSG_NAMES::MSG_INVOKE_REMOTE},
                                     {"MSG_INVOKE_RESULT", MSG_NAMES::MSG_INVOKE_RESULT}}));
  exports.constant("MESSAGE_RULE", map({{"MAX_RETRY_TIMES", MESSAGE_RULE::MAX_RETRY_TIMES}}));
  exports.constant("MAX_ID", MAX_ID);
  exports.function("gen_fun_id", &CloudMessages::gen_fun_id);
}

// --- One end ---

CloudMsg::CloudMsg(Sdk& sdk) : sdk_(sdk) {}

void CloudMsg::rpc_register_handle(std::string_view msg_name, RpcHandler handle) {
  if (req_handle_.contains(msg_name)) {
    use<Log>().error(kTag, "the handler of ", msg_name, " is registered already");
    return;
  }
  req_handle_.emplace(std::string(msg_name), std::move(handle));
}

std::optional<RpcErrorHandle> CloudMsg::rpc_create_error_handle(Callback cb, std::optional<double> timeout) {
  if (!cb) return std::nullopt;
  return RpcErrorHandle{std::move(cb), timeout};
}

void CloudMsg::rpc_request(std::optional<RpcErrorHandle> error_handle, Callback cb, std::string_view msg_name,
                           Args values) {
  const Request request = begin_request(error_handle, msg_name);
  std::optional<std::string> text = json::encode_fields(
      {{"msg_name", msg_name}, {"session_id", request.session_id}, {"param", param_encode(values)}});
  send_request(request, std::move(error_handle), std::move(cb), msg_name,
               Value(std::move(text).value_or("")));
}

CloudMsg::Request CloudMsg::begin_request(const std::optional<RpcErrorHandle>& error_handle,
                                          std::string_view msg_name) {
  Request request{use<CloudMessages>().gen_fun_id(), ++next_serial_};
  session_id_ = request.session_id;
  if (error_handle && error_handle->timeout) {
    use<Timer>().once(Seconds(*error_handle->timeout), [this, request, name = std::string(msg_name)] {
      fail_request(request.session_id, request.serial, CLOUD_GAME_ERROR_CODES::TIME_OUT,
                   concat("request timeout ", name));
    });
  }
  return request;
}

void CloudMsg::send_request(const Request& request, std::optional<RpcErrorHandle> error_handle, Callback cb,
                            std::string_view msg_name, const Value& text) {
  const std::string& session_id = request.session_id;
  const uint64_t serial = request.serial;
  put_reusing(req_msg_, spare_request_, session_id, Pending{std::move(error_handle), std::move(cb), serial});
  if (use<CloudConfig>().DEBUG_OPTIONS.TestSendMessageFailed) {
    fail_request(session_id, serial, CLOUD_GAME_ERROR_CODES::UNKNOWN, "test send failed msg");
    return;
  }
  const bool is_invoke = msg_name == MSG_NAMES::MSG_INVOKE_REMOTE;
  const Value name = is_invoke ? texts_.invoke_remote : Value(msg_name);
  const Value id = session_id;
  send_attempt(
      SendState{.id = id, .text = text, .msg_name = name, .request_serial = serial, .is_invoke = is_invoke},
      id);
}

void CloudMsg::on_request_sent(const SendState& state, bool succ, const Value& code, const Value& msg) {
  const std::string_view session_id = state.id.view();
  if (!succ) {
    fail_request(session_id, state.request_serial, code, msg);
    return;
  }
  use<Log>().debug(kTag, "request ", session_id, " sent");
  // A remote invocation gets no reply: its entry is done once sent.
  const auto pending = req_msg_.find(session_id);
  if (state.is_invoke && pending != req_msg_.end() && pending->second.serial == state.request_serial) {
    auto entry = req_msg_.extract(pending);
    entry.mapped() = {};
    spare_request_ = std::move(entry);
  }
}

void CloudMsg::fail_request(std::string_view session_id, uint64_t serial, const Value& code,
                            const Value& msg) {
  const auto pending = req_msg_.find(session_id);
  if (pending == req_msg_.end() || pending->second.serial != serial) return;
  const std::optional<RpcErrorHandle> handle = std::move(pending->second.error_handle);
  req_msg_.erase(pending);
  if (handle) {
    handle->cb(code, msg);
  } else {
    use<Log>().warn(kTag, "request ", session_id, " failed without an error handle: ", code);
  }
}

// The request is written as the text that encoding {msg_name, session_id, param = {v1 = {module, function,
// params}}} would give, without building those tables.
void CloudMsg::invoke_remote(std::optional<RpcErrorHandle> error_handle, std::string_view module,
                             std::string_view func, Args params, bool save_func) {
  CloudMessages& messages = use<CloudMessages>();
  constexpr int kArgumentDepth = 4;  // The document, param, v1, params.
  constexpr size_t kFrame = 96;      // Room for the keys and the usual arguments.
  std::string& body = invoke_body_;
  body.clear();
  body.reserve(kFrame + module.size() + func.size());
  body += R"({"module":)";
  json::append_text(body, module);
  body += R"(,"function":)";
  json::append_text(body, func);
  body += R"(,"params":[)";
  bool sound = true;
  for (size_t i = 0; i < params.size() && !params[i].is_nil(); ++i) {
    if (i != 0) body += ',';
    if (params[i].is_callback()) {
      // A function alone is written as its reference {"_func_id": id} encodes.
      const std::string id = messages.gen_fun_id();
      messages.register_callback(id, params[i].callback(), save_func);
      body += R"({"_func_id":)";
      json::append_text(body, id);
      body += '}';
      continue;
    }
    const Value argument = encode_argument(messages, params[i], save_func, texts_.func_id);
    if (!json::encode_to(body, argument, json::EmptyTables::kByKind, kArgumentDepth)) sound = false;
  }
  body += "]}";

  const Request request = begin_request(error_handle, MSG_NAMES::MSG_INVOKE_REMOTE);
  Value text;
  if (sound) {
    std::string& whole = invoke_text_;
    whole.clear();
    whole.reserve(kFrame + body.size());
    whole.append(R"({"msg_name":")").append(MSG_NAMES::MSG_INVOKE_REMOTE).append(R"(","session_id":)");
    json::append_text(whole, request.session_id);
    whole.append(R"(,"param":{"v1":)").append(body).append("}}");
    text = std::string_view(whole);
    keep_usual_room(whole);
  }
  keep_usual_room(body);
  send_request(request, std::move(error_handle), {}, MSG_NAMES::MSG_INVOKE_REMOTE, sound ? text : Value(""));
}

// --- Sending with retries ---

void CloudMsg::_send_data(const Value& id, const Value& json_str, Callback cb, const Value& msg_name) {
  // Each send counts its own failures: replies go out under the peer's ids, which may equal ours.
  send_attempt(SendState{id, json_str, std::move(cb), msg_name}, id);
}

// The attempt's callback holds the send's state, and the next attempt gets a copy of it.
void CloudMsg::send_attempt(SendState state, const Value& msg_id) {
  const Value text = state.text;
  use<CloudAdapter>().send_data_warned_by_caller(
      text,
      [this, state = std::move(state)](bool succ, const Value& code, const Value& msg,
                                       const Value& failed_id) mutable {
        if (!succ) use<CloudAdapter>().warn_send_failed(code, msg);
        const Value& name = state.msg_name;
        const bool is_request = !name.is_nil();
        CloudStat& stat = use<CloudStat>();
        if (succ) {
          if (state.request_serial != 0) {
            on_request_sent(state, true, {}, {});
          } else {
            state.cb(true);
          }
          if (is_request) {
            const Field sent[] = {{"msg_name", name}, {"send_times", state.failures}};
            stat.stat_event_with(texts_.send_succ, sent);
          } else {
            stat.stat_event(texts_.send_succ);
          }
          return;
        }
        if (state.failures > MESSAGE_RULE::MAX_RETRY_TIMES) {
          const Value reason = concat(msg, ", ", code);
          if (state.request_serial != 0) {
            on_request_sent(state, false, CLOUD_GAME_ERROR_CODES::REACH_MAX_RETRY_TIMES, reason);
          } else {
            state.cb(false, CLOUD_GAME_ERROR_CODES::REACH_MAX_RETRY_TIMES, reason);
          }
          stat.stat_event(
              texts_.send_max_retry_times,
              is_request
                  ? map({{"action", name}, {"send_times", state.failures}, {"code", code}, {"msg", msg}})
                  : Value());
          return;
        }
        ++state.failures;
        send_attempt(state, failed_id.is_nil() ? state.id : failed_id);
      },
      msg_id);
}

// --- Receiving ---

void CloudMsg::receive_data(const Value& json_str) {
  static constexpr std::array<std::string_view, 7> kFields = {
      "msg_name", "session_id", "param", "error_code", "error_msg", "func_id", "params"};
  std::array<Value, kFields.size()> fields;
  received_.assign(json_str.view());
  reader_.decode_fields_in_place(received_, kFields, fields);
  const Message message{std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                        std::move(fields[3]), std::move(fields[4]), std::move(fields[5]),
                        std::move(fields[6])};
  const Value& name = message.msg_name;
  if (!name.is_text()) {
    use<Log>().warn(kTag, "an incoming message without a name was dropped");
    return;
  }
  if (name == MSG_NAMES::MSG_RESPONSE) return on_response(message);
  if (name == MSG_NAMES::MSG_INVOKE_REMOTE) return on_invoke_remote(message);
  if (name == MSG_NAMES::MSG_INVOKE_RESULT) return on_invoke_result(message);
  on_request(message);
}

void CloudMsg::on_response(const Message& message) {
  const std::string session_id = to_text(message.session_id);
  const auto pending = req_msg_.find(session_id);
  if (pending == req_msg_.end()) {
    use<Log>().warn(kTag, "a reply to ", session_id, " finds no request");
    return;
  }
  const bool failed = !message.error_code.is_nil();
  if (!failed && !message.param.is_table()) {
    // The request stays pending, so that its time-out still ends it.
    use<Log>().warn(kTag, "a reply to ", session_id, " without values was dropped");
    return;
  }
  Pending entry = std::move(pending->second);
  req_msg_.erase(pending);
  if (failed) {
    if (entry.error_handle) {
      entry.error_handle->cb(message.error_code, message.error_msg);
    } else {
      use<Log>().warn(kTag, "request ", session_id, " failed: ", message.error_code);
    }
    return;
  }
  if (!entry.reply) {
    use<Log>().debug(kTag, "request ", session_id, " has no reply callback");
    return;
  }
  entry.reply.apply(param_decode(message.param));
}

void CloudMsg::on_invoke_remote(const Message& message) {
  const Value body = message.param["v1"];
  if (!body.is_map()) {
    use<Log>().warn(kTag, "a remote invocation without a body was dropped");
    return;
  }
  use<JsBridgeAdapter>().input2(body);
}

void CloudMsg::on_invoke_result(const Message& message) {
  const std::string id = to_text(message.func_id);
  const Value& params = message.params;
  Values values;
  if (params.is_map() && !params.empty()) {
    values.push(params);  // A record whose "ver" is "v2" stands alone.
  } else {
    for (const Value& value : params.items()) values.push(value);
  }
  if (!use<CloudMessages>().call_result(id, values)) use<Log>().warn(kTag, "no callback has the id ", id);
}

void CloudMsg::on_request(const Message& message) {
  const std::string& name = message.msg_name.text();
  const auto handler = req_handle_.find(name);
  if (handler == req_handle_.end()) {
    use<Log>().warn(kTag, "no handler for ", name);
    return;
  }
  const Value session_id = message.session_id;
  const Callback response = [this, session_id](Args values) {
    send_reply(session_id, json::encode_fields({{"msg_name", MSG_NAMES::MSG_RESPONSE},
                                                {"session_id", session_id},
                                                {"param", param_encode(values)}}));
  };
  const Callback error_response = [this, session_id](const Value& code, const Value& msg) {
    send_reply(session_id, json::encode_fields({{"msg_name", MSG_NAMES::MSG_RESPONSE},
                                                {"session_id", session_id},
                                                {"error_code", code},
                                                {"error_msg", msg}}));
  };
  try {
    if (!message.param.is_table()) throw Error("the request has no values");
    Values args{error_response, response};
    for (const Value& value : param_decode(message.param)) args.push(value);
    const Callback handle = handler->second;
    handle.apply(args);
  } catch (const std::exception& error) {  // Whatever a handler raises answers the request.
    error_response(CLOUD_GAME_ERROR_CODES::UNKNOWN, error.what());
  }
}

void CloudMsg::send_reply(const Value& session_id, std::optional<std::string> reply) {
  // The transport's message id is the request's id as text. A peer's id of another kind would reach the host
  // as its text form, so such a reply goes without one; its text still carries the id as it came.
  Value id;
  if (session_id.is_text() || session_id.is_number()) {
    id = session_id.is_text() ? session_id : Value(to_text(session_id));
  } else {
    use<Log>().warn(kTag, "a reply to a request whose id is no text or number (", session_id.type_name(),
                    ") is sent without a message id");
  }
  _send_data(id, std::move(reply).value_or(""), {}, {});
}

}  // namespace vuvodez
