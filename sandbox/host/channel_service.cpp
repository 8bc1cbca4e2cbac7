/*
 * Plays the native channels: calls from the SDK come in through host commands or functions, run on
 * the Channel of that name, and results go back as events or replies. The fixed operations, such
 * as login and pay, run the `on_...` hooks, which answer through the `report_...` methods; generic
 * calls run the operations registered with `on` and `on_async`. Android packs an event into one
 * JSON record, while iOS gets separate values, so most reports build both forms. A call is
 * recorded before its handler runs.
 */
#include "sandbox/host/channel_service.h"

#include <utility>

#include "sandbox/host/json_argument.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kEventName = "ZUVOZE_EVENT";
// These ids open each event's values and tell the receiver which operation it reports.
constexpr int kLogin = 1, kLogout = 2, kPay = 3, kEvent = 4, kInit = 5, kExit = 6;
constexpr int kSucceeded = 0, kFailed = 1;  // The statuses of iOS.

// The record is the command's own (the host decoded it for this call and has recorded its copy), so the
// fields that Android adds are taken out where they stand.
ChannelCall generic_call(const Command& command) {
  // Taken out before the field is erased below.
  std::string code = command.text("type");
  command.params.erase("channel");
  command.params.erase("type");
  return {std::move(code), command.params, command.chunk, {}, command.params_text};
}

// On a clash the field from `more` wins. The record may be changed in place, so callers pass a
// newly built map.
Value with_fields(Value record, const Value& more) {
  record.update(more);
  return record;
}

}  // namespace

void ChannelReply::operator()(int code, const Value& body, const Value& chunk) const {
  std::optional<std::string> answer = json::encode_fields({{"code", code}, {"body", body}});
  // Android gets "" for an answer that cannot be encoded; elsewhere the empty optional is passed
  // on.
  if (os_ == Os::kAndroid) return reply_.values({std::move(answer).value_or(""), chunk});
  reply_.values({std::move(answer), chunk});
}

Channel::Channel(SandboxHost& host, std::string name)
    : host_(host),
      name_(std::move(name)),
      name_text_(name_),
      event_name_(kEventName),
      android_event_end_(concat(",\"channel\":", json::encode(name_text_).value_or("\"\""), "}")) {
  // By default each operation succeeds at once: a channel "JF" logs in as "jf-user" with the token
  // "jf-credential". A hook may be replaced, or emptied so that the call gets no answer. These
  // capture `this`, so the channel must stay at its address.
  on_init = [this](const Value&) { report_init(true); };
  on_login = [this](const Value&) {
    report_login(to_lower(name_) + "-user", to_lower(name_) + "-credential");
  };
  on_logout = [this](const Value&) { report_logout(); };
  on_pay = [this](const std::string& order_id, const Value&) { report_paid(order_id); };
  on_exit = [this] { report_exit(true); };
}

void Channel::on(std::string_view code, std::function<Value(const ChannelCall&)> body) {
  // Registering a code again replaces its earlier body.
  operations_[std::string(code)] = std::move(body);
}

void Channel::on_async(std::string_view code, std::function<void(const ChannelCall&, ChannelReply)> body) {
  async_operations_[std::string(code)] = std::move(body);
}

void Channel::report(int id, const Value& android_record, const Value& ios_status,
                     const Value& ios_body) const {
  if (host_.os() == Os::kAndroid) {
    // Writes into the caller's record, so a record must not be shared between reports.
    android_record.set("channel", name_);
    post_android(id, json::encode(android_record));
  } else if (host_.os() == Os::kIos) {
    Values values{id, name_};
    // Exit has no status on iOS: it posts id, name and body, where the others post id, name,
    // status and body.
    if (id != kExit) values.push(ios_status);
    values.push(json::encode(ios_body));
    host_.post(kEventName, values);
  }
}

void Channel::post_android(int id, std::optional<std::string> record) const {
  // A record that could not be encoded goes out as nil, not as text.
  host_.post_kept(event_name_, {id, record ? Value(std::move(*record)) : Value(), ""});
}

void Channel::report_init(bool succ, std::string_view msg) const {
  report(kInit, map({{"succ", succ}, {"msg", msg}}), succ ? kSucceeded : kFailed, map({{"msg", msg}}));
}

void Channel::report_login(std::string_view pid, std::string_view token, const Value& ext_params) const {
  const Value shared = map(
      {{"channel", name_}, {"channel_product_code", name_}, {"token", token}, {"ext_params", ext_params}});
  // The player's id is called `user_id` in the Android record and `pid` in the iOS body; the other
  // fields are the same.
  report(kLogin, with_fields(map({{"succ", true}, {"user_id", pid}}), shared), kSucceeded,
         with_fields(map({{"pid", pid}}), shared));
}

void Channel::report_login_failure(const Value& code, std::string_view msg, const Value& ext_params) const {
  const Value failure = map({{"code", code}, {"msg", msg}, {"ext_params", ext_params}});
  report(kLogin, with_fields(map({{"succ", false}}), failure), kFailed, failure);
}

void Channel::report_logout(const Value& ext_params) const {
  report(kLogout, map({{"ext_params", ext_params}}), kSucceeded, map({{"ext_params", ext_params}}));
}

void Channel::report_paid(std::string_view order_id, const Value& ext) const {
  // Android nests `ext` under its own field, but iOS merges its fields next to `order_id`, where
  // an `order_id` inside `ext` would win.
  report(kPay, map({{"succ", true}, {"order_id", order_id}, {"ext", table_or_empty(ext)}}), kSucceeded,
         with_fields(map({{"order_id", order_id}}), ext));
}

void Channel::report_pay_failure(std::string_view order_id, int code, std::string_view msg,
                                 const Value& ext) const {
  // `code` itself is the iOS status in place of `kFailed`, so a failure must not use 0, which
  // means success there.
  report(kPay, map({{"succ", false}, {"order_id", order_id}, {"code", code}, {"msg", msg}, {"ext", ext}}),
         code, with_fields(map({{"order_id", order_id}, {"msg", msg}}), ext));
}

void Channel::report_event(std::string_view type, const Value& body) const {
  // Events carry the cloud messages: Android's record goes straight to the text that `report` would write.
  if (host_.os() == Os::kAndroid) {
    return post_android(kEvent,
                        json::encode_fields({{"type", type}, {"body", body}, {"channel", name_text_}}));
  }
  // The event's type travels in the place of the status on iOS. The Android record can be empty
  // because that system has already returned.
  report(kEvent, {}, type, body);
}

// `body` must already be valid JSON, as it is spliced in unparsed. Type "push" and body {"a":1} on
// "JF" give {"type":"push","body":{"a":1},"channel":"JF"}.
void Channel::report_event_text(std::string_view type, std::string_view body) const {
  const std::string type_text = json::encode(Value(type)).value_or("\"\"");
  if (host_.os() == Os::kAndroid) {
    return post_android(kEvent, concat("{\"type\":", type_text, ",\"body\":", body, android_event_end_));
  }
  if (host_.os() == Os::kIos) host_.post_kept(event_name_, {kEvent, name_text_, type, body});
}

void Channel::report_exit(bool succ) const {
  report(kExit, map({{"succ", succ}}), {}, map({{"succ", succ}}));
}

std::vector<ChannelCall> Channel::calls(std::string_view code) const {
  std::vector<ChannelCall> matching;
  for (const ChannelCall& call : calls_) {
    // An empty `code` selects all the calls.
    if (code.empty() || call.code == code) matching.push_back(call);
  }
  return matching;
}

void Channel::record(const ChannelCall& call) {
  if (!host_.options().record_calls) return;
  calls_.push_back(call);
  // The kept copy drops the raw text; its decoded `params` remain.
  calls_.back().params_text = {};
}

// "set_player_info" has no hook and is only recorded. For a payment, `detail` holds the order id.
void Channel::run_fixed(const ChannelCall& call) {
  record(call);
  if (call.code == "init" && on_init) on_init(call.params);
  if (call.code == "login" && on_login) on_login(call.params);
  if (call.code == "logout" && on_logout) on_logout(call.params);
  if (call.code == "pay" && on_pay) on_pay(call.detail.text(), call.params);
  if (call.code == "exit" && on_exit) on_exit();
}

Value Channel::run(const ChannelCall& call) {
  record(call);
  const auto operation = operations_.find(call.code);
  // An unknown code and one registered with an empty function both give nil.
  return operation != operations_.end() && operation->second ? operation->second(call) : Value();
}

void Channel::run_async(const ChannelCall& call, const Reply& reply) {
  record(call);
  const ChannelReply answer(reply, host_.os());
  const auto operation = async_operations_.find(call.code);
  // A code that nobody registered is answered at once with 0 and an empty body. One registered
  // with an empty function gets no answer, which leaves the caller waiting.
  if (operation == async_operations_.end()) return answer(0, map());
  if (operation->second) operation->second(call, answer);
}

Channel& ChannelService::channel(std::string_view name) {
  // Makes the channel on first use; later calls with the same name get the same one, with its
  // hooks and records.
  return channels_.try_emplace(std::string(name), host_, std::string(name)).first->second;
}

void ChannelService::install() {
  if (host_.os() == Os::kAndroid) return install_android();
  // Windows has just these two generic calls; iOS adds the fixed operations and the asynchronous
  // call.
  install_named_calls();
  if (host_.os() == Os::kIos) install_ios();
}

void ChannelService::install_android() {
  // "init" becomes the command "ZUVOZE_INIT". The handler keeps `detail_field` as a view, so it
  // must be given a literal or other text that outlives the host's handlers.
  const auto fixed = [this](const std::string& name, std::string_view detail_field = {}) {
    host_.invoke_command("ZUVOZE_" + to_upper(name), [this, name, detail_field](const Command& command) {
      channel(command.text("channel"))
          .run_fixed({name, command.params["params"], {}, command.params[detail_field]});
      return Value();
    });
  };
  fixed("init");
  fixed("login");
  fixed("logout");
  fixed("pay", "orderId");
  fixed("set_player_info", "type");
  fixed("exit");

  host_.invoke_command("ZUVOZE_CAST", [this](const Command& command) {
    // Looked up first, because `generic_call` erases "channel" from the record.
    Channel& addressed = channel(command.text("channel"));
    addressed.run(generic_call(command));
    return Value();
  });
  host_.sync_command("ZUVOZE_SYNC_CALL", [this](const Command& command) {
    Channel& addressed = channel(command.text("channel"));
    return addressed.run(generic_call(command));
  });
  host_.async_command("ZUVOZE_ASYNC_CALL", [this](const Command& command, const Reply& reply) {
    Channel& addressed = channel(command.text("channel"));
    addressed.run_async(generic_call(command), reply);
  });
}

void ChannelService::install_named_calls() {
  using Text = const std::string&;
  host_.sync_function("zuvoze_cast", [this](Text name, Text code, Text params, Text chunk) {
    channel(name).run({code, record_argument(params), chunk, {}});
  });
  host_.sync_function("zuvoze_sync_call", [this](Text name, Text code, Text params, Text chunk) {
    const Value answer = channel(name).run({code, record_argument(params), chunk, {}});
    // No answer is returned as an empty optional, not as encoded JSON.
    return answer.is_nil() ? std::nullopt : json::encode(answer);
  });
}

void ChannelService::install_ios() {
  using Text = const std::string&;
  // Each handler captures its own copy of the name, since the loop variable is gone when it runs.
  for (const std::string operation : {"init", "login", "logout"}) {
    host_.sync_function("zuvoze_" + operation, [this, operation](Text name, Text params) {
      channel(name).run_fixed({operation, record_argument(params), {}, {}});
    });
  }
  host_.sync_function("zuvoze_pay", [this](Text name, Text order_id, Text params) {
    channel(name).run_fixed({"pay", record_argument(params), {}, order_id});
  });
  host_.sync_function("zuvoze_set_player_info", [this](Text name, Text role, const Value& type) {
    channel(name).run_fixed({"set_player_info", record_argument(role), {}, type});
  });
  // This name has no "zuvoze_" prefix, unlike the other functions here.
  host_.sync_function("exit", [this](Text name) { channel(name).run_fixed({"exit", {}, {}, {}}); });
  host_.async_function("zuvoze_async_call",
                       [this](const Reply& reply, Text name, Text code, Text params, Text chunk) {
                         // Passes the parameters twice, decoded and as the raw text, so that an
                         // operation can use either during the call.
                         channel(name).run_async({code, record_argument(params), chunk, {}, params}, reply);
                       });
}

}  // namespace vuvodez::sandbox
