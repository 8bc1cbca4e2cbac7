// A native game: it reaches the SDK only through bridge messages, and hears callbacks by their ids.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/bridge_service.h"
#include "tests/support/fixture.h"

namespace vuvodez::test {

// The game on one device.
class NativeClient {
 public:
  NativeClient(World& world, Device& device) : world_(world), device_(device) {}

  // A callback placeholder; its calls are heard under the name.
  static Value cb(std::string_view name) { return map({{"_func_id", name}}); }

  // Sends the call and settles; gives what the call returned, nil when it sent no return message.
  Value call(std::string_view module, std::string_view function, const Value& params = list());
  // The value of a module's variable, as the bridge reads it; nil without an answer.
  Value read(std::string_view module, std::string_view variable);
  // The arguments of each callback message under the name so far.
  std::vector<Value> heard(std::string_view name);
  // The arguments of the last one; nil when none came.
  Value last(std::string_view name);

  // `native.core.init` with the listeners acquire, auth, pay and logout, and cb "inited".
  void init(const Value& params = map());

  Device& device() { return device_; }
  BridgeService& bridge() { return device_.host().service<BridgeService>(); }

 private:
  void start_app();
  void take();
  World& world_;
  Device& device_;
  std::vector<Value> messages_;
};

class NativeGameTest : public SdkTest {
 protected:
  NativeGameTest();

  static Value cb(std::string_view name) { return NativeClient::cb(name); }

  Value call(std::string_view module, std::string_view function, const Value& params = list()) {
    return game_.call(module, function, params);
  }
  Value read(std::string_view module, std::string_view variable) { return game_.read(module, variable); }
  std::vector<Value> heard(std::string_view name) { return game_.heard(name); }
  Value last(std::string_view name) { return game_.last(name); }
  void init(const Value& params = map()) { game_.init(params); }

  BridgeService& bridge() { return game_.bridge(); }
  // The game on this test's device.
  NativeClient& game() { return game_; }
  // A game on a further device of the same OS.
  NativeClient& add_game();

 private:
  NativeClient game_;
  std::vector<std::unique_ptr<NativeClient>> others_;
};

}  // namespace vuvodez::test
