#include "vuvodez/platform/host_entries.h"

#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/res/windows_updater.h"
#include "vuvodez/runtime/bridge.h"
#include "vuvodez/runtime/foreign_call.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

// The script-call event that carries base64 MessagePack; any other carries JSON text.
constexpr int kPackedScriptCall = 2;

}  // namespace

void HostEntries::load() {
  if (on_android()) register_script_calls();
  if (!on_windows()) return;
  register_foreign_calls();
  clean_up_after_update();
}

void HostEntries::register_script_calls() {
  sdk().register_cb(host_names::kScriptCallEvent, [this](const Value& event, const Value& payload) {
    if (event == kPackedScriptCall) return use<Bridge>().input(payload);
    use<Bridge>().input(json::decode(payload.text()), true);
  });
}

void HostEntries::register_foreign_calls() {
  sdk().register_cb("FOREIGN_NATIVE_CALL", [this](std::string_view module, std::string_view path, Args args) {
    use<ForeignCall>().input(module, path, args);
  });
  sdk().register_cb("FOREIGN_JSON_DECODE", [](const Value& text) { return json::decode(text.text()); });
  sdk().register_cb("FOREIGN_JSON_ENCODE", [](const Value& value) { return json::encode(value); });
}

// The backups of an update are kept until the restarted game has come as far as the gateway, well or badly.
void HostEntries::clean_up_after_update() {
  use<Topics>().subscribe_once(topic::quarvel::INITED, [this] { use<WindowsUpdater>().cleanup(); });
}

}  // namespace vuvodez
