// The native game's end of the host bridge: it packs calls and unpacks the messages that come back.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class BridgeService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Queues {module, function, params, _func_id, variable} as a "NATIVE_CALL".
  void send(const Value& call);
  // Hears the callbacks that arrive under this id, which then stay out of `take_messages`. An outside SDK
  // that calls the app through the bridge waits for its answers so.
  void on_callback(std::string func_id, std::function<void(const Value& results)> listener);
  // Takes a message text. A Windows game passes this as the bridge's output hook.
  void receive(const std::string& text);
  // The messages since the last take, each with its `params` unpacked into a list.
  std::vector<Value> take_messages();

 private:
  std::vector<Value> messages_;
  std::map<std::string, std::function<void(const Value& results)>, std::less<>> listeners_;
};

}  // namespace vuvodez::sandbox
