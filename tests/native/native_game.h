// A native game: it reaches the SDK only through bridge messages, and hears callbacks by their ids.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/bridge_service.h"
#include "tests/support/fixture.h"

namespace vuvodez::test {

class NativeGameTest : public SdkTest {
 protected:
  NativeGameTest();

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

  BridgeService& bridge() { return host().service<BridgeService>(); }

 private:
  void start_app();
  void take();
  std::vector<Value> messages_;
};

}  // namespace vuvodez::test
