#include "tests/native/native_game.h"

#include "vuvodez/runtime/bridge.h"

namespace vuvodez::test {

NativeGameTest::NativeGameTest() : game_(world(), device()) {}

NativeClient& NativeGameTest::add_game() {
  Device& added = world().add_device(HostOptions{.os = os()});
  return *others_.emplace_back(std::make_unique<NativeClient>(world(), added));
}

// The app starts before its first message; a PC's host hears the bridge through its hook.
void NativeClient::start_app() {
  Sdk& sdk = device_.sdk();
  if (device_.host().os() == Os::kWindows) {
    sdk.use<Bridge>().output = [this](const std::string& text) { bridge().receive(text); };
  }
}

Value NativeClient::read(std::string_view module, std::string_view variable) {
  start_app();
  take();
  bridge().send(map({{"module", module}, {"variable", variable}}));
  world_.settle();
  for (Value& message : bridge().take_messages()) {
    if (message["variable"] == variable) return message["value"];
  }
  return {};
}

Value NativeClient::call(std::string_view module, std::string_view function, const Value& params) {
  start_app();
  take();
  const size_t before = messages_.size();
  bridge().send(map({{"module", module}, {"function", function}, {"params", params}, {"_func_id", "ret"}}));
  world_.settle();
  take();
  for (size_t i = before; i < messages_.size(); ++i) {
    const Value& message = messages_[i];
    if (message["type"] == "return" && message["function"] == function) {
      return message["params"].is_list() ? message["params"] : list();
    }
  }
  return {};
}

void NativeClient::take() {
  for (Value& message : bridge().take_messages()) messages_.push_back(std::move(message));
}

std::vector<Value> NativeClient::heard(std::string_view name) {
  take();
  std::vector<Value> calls;
  for (const Value& message : messages_) {
    if (message["type"] == "callback" && message["_func_id"] == name) {
      calls.push_back(message["params"].is_list() ? message["params"] : list());
    }
  }
  return calls;
}

Value NativeClient::last(std::string_view name) {
  const std::vector<Value> calls = heard(name);
  return calls.empty() ? Value() : calls.back();
}

void NativeClient::init(const Value& params) {
  const Value listeners = map({{"acquire_listener", cb("acquire")},
                               {"auth_listener", cb("auth")},
                               {"pay_listener", cb("pay")},
                               {"logout_listener", cb("logout")}});
  call("native.core.init", "init", list({params, listeners, cb("inited")}));
}

}  // namespace vuvodez::test
