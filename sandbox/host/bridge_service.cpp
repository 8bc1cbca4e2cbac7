/*
 * Carries calls to the SDK as base64 over MessagePack and takes its messages back as JSON text.
 * `receive` is the one way in: it unpacks the results, then hands a callback to the listener for
 * its id or queues the message until `take_messages`.
 */
#include "sandbox/host/bridge_service.h"

#include <utility>

#include "sandbox/base64.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"

namespace vuvodez::sandbox {

void BridgeService::install() {
  if (host_.os() == Os::kIos) {
    host_.sync_function(host_names::kBridgeOutputFunction,
                        [this](const std::string& text) { receive(text); });
  } else if (host_.os() == Os::kAndroid) {
    host_.invoke_command(host_names::kBridgeOutputCommand, [this](const Command& command) {
      receive(command.text("message"));
      return Value();
    });
  }
}

void BridgeService::send(const Value& call) {
  host_.post("NATIVE_CALL", {0, base64_encode(message_pack::encode(call).value_or("")), ""});
}

void BridgeService::receive(const std::string& text) {
  const Value message = json::decode(text);
  if (!message.is_map()) return host_.complain("a bridge message is not a JSON object");
  // Results that could not be packed stay "".
  if (message["params"].has_text()) {
    // A text that is not valid base64 is unpacked as if it were empty.
    message.set("params", message_pack::decode(base64_decode(message["params"].text()).value_or("")));
  }
  if (message["type"] == "callback") {
    // A callback that has no listener falls through to the queue like other messages. The listener
    // stays registered and hears later callbacks under the same id too.
    if (const auto listener = listeners_.find(message["_func_id"].text()); listener != listeners_.end()) {
      return listener->second(message["params"]);
    }
  }
  messages_.push_back(message);
}

void BridgeService::on_callback(std::string func_id, std::function<void(const Value& results)> listener) {
  // A second listener for an id replaces the first.
  listeners_[std::move(func_id)] = std::move(listener);
}

std::vector<Value> BridgeService::take_messages() { return std::exchange(messages_, {}); }

}  // namespace vuvodez::sandbox
