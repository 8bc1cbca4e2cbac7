// The message layer between the two copies of the SDK in cloud play: inside the cloud instance and on the
// player's device.
//
// It offers named requests with one reply (a handler on the other end answers) and remote invocation of any
// exported function by module and name, whose callbacks travel back as invoke results, once or many times.
// Every message is one JSON text, handed to the cloud adapter for sending; incoming texts arrive through
// `receive_data`. Message bodies never reach the log: replies of a forwarded login carry account tokens.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/json.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace MSG_NAMES {
inline constexpr std::string_view MSG_RESPONSE = "RESPONE";
inline constexpr std::string_view MSG_INVOKE_REMOTE = "INVOKE_REMOTE";
inline constexpr std::string_view MSG_INVOKE_RESULT = "INVOKE_RESULT";
}  // namespace MSG_NAMES

namespace MESSAGE_RULE {
inline constexpr int MAX_RETRY_TIMES = 5;
}  // namespace MESSAGE_RULE

// An error handle: cb(error_code, error_msg) and a time-out in seconds (none: the request never times out).
struct RpcErrorHandle {
  Callback cb;
  std::optional<double> timeout;
};

// What a handler gets: response(values...) replies with up to eight values, error_response(code, msg) fails.
// Both stay valid after the handler returns.
using RpcHandler = Callback;  // (error_response, response, v1, ..., v8)

class CloudMsg;

// The state that the device's and the cloud's message objects share: the id counter and the callbacks of
// remote invocations. One per Sdk.
class CloudMessages final : public Module {
 public:
  static constexpr int64_t MAX_ID = 10'000'000;

  using Module::Module;
  void load() override;

  // The next id as decimal text: 1 first, and 0 after 9,999,999.
  std::string gen_fun_id();
  void register_callback(const std::string& id, Callback callback, bool save_func);
  // Calls and releases a one-shot callback, or calls a saved one. False when the id is unknown.
  bool call_result(const std::string& id, Args values);
  size_t pending_callbacks() const { return cache_remote_calls_.size(); }

  // The message object of the active end, which sends the invoke results of calls that arrived.
  void set_sender(CloudMsg* msg) { sender_ = msg; }
  CloudMsg* sender() const { return sender_; }
  // `func_id` is a text.
  void send_invoke_result(const Value& func_id, const Value& payload);

  void describe(Exports& exports) override;

 private:
  int64_t func_id_ = 0;
  CloudMsg* sender_ = nullptr;
  std::string result_text_;  // Where an invoke result is written.
  using Calls = std::map<std::string, Callback, std::less<>>;
  Calls cache_remote_calls_;
  Calls save_remote_calls_;
  // The entry of the last one-shot callback called, kept empty for the next one registered.
  Calls::node_type spare_call_;
};

// One end's message object. It does not cross the bridge.
class CloudMsg {
 public:
  explicit CloudMsg(Sdk& sdk);
  CloudMsg(const CloudMsg&) = delete;
  CloudMsg& operator=(const CloudMsg&) = delete;

  // A second handler of the same name is refused and the first stays.
  void rpc_register_handle(std::string_view msg_name, RpcHandler handle);
  // No handle without cb.
  static std::optional<RpcErrorHandle> rpc_create_error_handle(Callback cb,
                                                               std::optional<double> timeout = {});
  // cb gets the eight values of the success reply; the error handle gets a failure. At most eight values.
  void rpc_request(std::optional<RpcErrorHandle> error_handle, Callback cb, std::string_view msg_name,
                   Args values);
  void rpc_request_default(Callback cb, std::string_view msg_name, Args values) {
    rpc_request(std::nullopt, std::move(cb), msg_name, values);
  }
  // Runs module.func with params on the other end; callbacks among them come back as invoke results, once,
  // or for the whole process with save_func.
  void invoke_remote(std::optional<RpcErrorHandle> error_handle, std::string_view module,
                     std::string_view func, Args params, bool save_func = false);
  void receive_data(const Value& json_str);
  // Sends one text, resending at once after a failure, at most seven times. cb(true) or cb(false, code, msg).
  // `msg_name` names a request for the statistics; replies and invoke results have none.
  void _send_data(const Value& id, const Value& json_str, Callback cb, const Value& msg_name);

  const std::string& session_id() const { return session_id_; }
  size_t pending_requests() const { return req_msg_.size(); }

 private:
  // One send and its failures so far. A request's send names its serial in place of a callback: its id is
  // the request's.
  struct SendState {
    Value id;
    Value text;
    Callback cb;
    Value msg_name;
    int failures = 0;
    uint64_t request_serial = 0;
    bool is_invoke = false;
  };
  struct Pending {
    std::optional<RpcErrorHandle> error_handle;
    Callback reply;
    uint64_t serial = 0;
  };

  // A request's id and its serial, which tells it from an earlier request under the same id.
  struct Request {
    std::string session_id;
    uint64_t serial = 0;
  };

  // Takes the next id and starts the time-out of the error handle.
  Request begin_request(const std::optional<RpcErrorHandle>& error_handle, std::string_view msg_name);
  // Keeps the request pending and sends its text: the empty text, which the transport refuses, for a record
  // that JSON could not carry.
  void send_request(const Request& request, std::optional<RpcErrorHandle> error_handle, Callback cb,
                    std::string_view msg_name, const Value& text);
  void fail_request(std::string_view session_id, uint64_t serial, const Value& code, const Value& msg);
  // The end of a request's send: a failure fails the request, and a remote invocation is done once sent.
  void on_request_sent(const SendState& state, bool succ, const Value& code, const Value& msg);
  // The fields of an incoming message that are read, taken from its text without making its record.
  struct Message {
    Value msg_name, session_id, param, error_code, error_msg, func_id, params;
  };
  void on_response(const Message& message);
  void on_invoke_remote(const Message& message);
  void on_invoke_result(const Message& message);
  void on_request(const Message& message);
  void send_reply(const Value& session_id, std::optional<std::string> reply);
  void send_attempt(SendState state, const Value& msg_id);

  template <class T>
  T& use() const {
    return sdk_.use<T>();
  }

  Sdk& sdk_;
  std::map<std::string, Pending, std::less<>> req_msg_;
  // The entry of the last remote invocation sent, kept empty for the next request.
  decltype(req_msg_)::node_type spare_request_;
  std::map<std::string, RpcHandler, std::less<>> req_handle_;
  std::string session_id_ = "0";
  uint64_t next_serial_ = 0;
  // The texts of every send's statistic and of the call body of a remote invocation, made once.
  struct Texts {
    Value send_succ = "cloud_msg_send_succ";
    Value send_max_retry_times = "cloud_msg_send_max_retry_times";
    Value module = "module";
    Value function = "function";
    Value params = "params";
    Value func_id = "_func_id";
    Value invoke_remote = MSG_NAMES::MSG_INVOKE_REMOTE;
  };
  const Texts texts_{};
  // Where the text of a remote invocation is written, and its call body before it.
  std::string invoke_text_;
  std::string invoke_body_;
  // The last message that came in, and the reader that decodes it, kept from one message to the next.
  std::string received_;
  json::Reader reader_;
};

// The value list of requests and replies: "v1" to "v8" in order, absent values without a key.
Value param_encode(Args values);
// Always eight values.
Values param_decode(const Value& param);

}  // namespace vuvodez
