// The native multi-SDK: the outside SDKs by channel name, in the dialect of each OS. Every call is recorded.
//
// An outside SDK is a HostService that scripts its channel:
//
//   void GoogleSdk::install() {
//     Channel& google = host_.service<ChannelService>().channel("GOOGLE");
//     google.on("SYNC_IS_SUPPORT_PLAY_SERVICE", [](const ChannelCall&) { return map({{"value", true}}); });
//     google.on_pay = [&google](const std::string& order_id, const Value&) { google.report_paid(order_id); };
//   }
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

struct ChannelCall {
  // The operation code, or for a fixed operation its name: "init", "login", "logout", "pay",
  // "set_player_info" or "exit".
  std::string code;
  Value params;  // Without the `channel` and `type` that Android adds.
  Value chunk;
  Value detail;  // The order id of "pay"; the type of "set_player_info".
  // The parameters as JSON text, where they came so: only while the call runs, and empty in `calls`.
  std::string_view params_text;
};

// The way back to an asynchronous channel call; it may be kept and used later.
class ChannelReply {
 public:
  ChannelReply(Reply reply, Os os) : reply_(std::move(reply)), os_(os) {}

  // Code 0 is success.
  void operator()(int code, const Value& body = {}, const Value& chunk = "") const;

 private:
  Reply reply_;
  Os os_;
};

// One outside SDK. Unscripted, it initialises, signs in, signs out, pays and exits successfully, ignores
// casts, gives no synchronous answer and answers asynchronous calls with code 0.
class Channel {
 public:
  Channel(SandboxHost& host, std::string name);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // --- Scripting. An empty function leaves the operation unanswered. ---

  std::function<void(const Value&params)> on_init, on_login, on_logout;
  std::function<void(const std::string& order_id, const Value& params)> on_pay;
  std::function<void()> on_exit;

  // A cast or a synchronous call; the result is the answer to the latter.
  void on(std::string_view code, std::function<Value(const ChannelCall&)> body);
  void on_async(std::string_view code, std::function<void(const ChannelCall&, ChannelReply)> body);

  // --- Reports. Windows delivers none. ---

  void report_init(bool succ, std::string_view msg = "") const;
  void report_login(std::string_view pid, std::string_view token, const Value& ext_params = {}) const;
  void report_login_failure(const Value& code, std::string_view msg, const Value& ext_params = {}) const;
  void report_logout(const Value& ext_params = {}) const;
  // On iOS the fields of `ext` stand beside `order_id` in the body.
  void report_paid(std::string_view order_id, const Value& ext = {}) const;
  // On iOS the code is the status: 1 failed, 2 cancelled.
  void report_pay_failure(std::string_view order_id, int code, std::string_view msg,
                          const Value& ext = {}) const;
  void report_event(std::string_view type, const Value& body) const;
  // The same with a body of JSON text, which passes as it stands: for what a peer wrote.
  void report_event_text(std::string_view type, std::string_view body) const;
  void report_exit(bool succ) const;

  // --- Observing ---

  // The calls so far with that code; all of them for "".
  std::vector<ChannelCall> calls(std::string_view code = {}) const;
  void forget_calls() { calls_.clear(); }

 private:
  friend class ChannelService;

  void record(const ChannelCall& call);
  void run_fixed(const ChannelCall& call);
  Value run(const ChannelCall& call);
  void run_async(const ChannelCall& call, const Reply& reply);
  void report(int id, const Value& android_record, const Value& ios_status, const Value& ios_body) const;
  void post_android(int id, std::optional<std::string> record) const;

  SandboxHost& host_;
  std::string name_;
  // The channel's name and the event that carries its reports, made once for the reports.
  const Value name_text_;
  const Value event_name_;
  std::string android_event_end_;  // After an Android event's body: its channel and the record's end.
  std::map<std::string, std::function<Value(const ChannelCall&)>, std::less<>> operations_;
  std::map<std::string, std::function<void(const ChannelCall&, ChannelReply)>, std::less<>> async_operations_;
  std::vector<ChannelCall> calls_;
};

class ChannelService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Made at first use. "ALL" takes the gateway's initialisation of every SDK.
  Channel& channel(std::string_view name);

 private:
  void install_android();
  void install_ios();
  void install_named_calls();

  std::map<std::string, Channel, std::less<>> channels_;
};

}  // namespace vuvodez::sandbox
