#include "vuvodez/platform/sensor.h"

#include <cmath>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

Sensor::Sensor(Sdk& sdk)
    : Module(sdk),
      register_shake(this, &Sensor::listen),
      unregister_shake(this, &Sensor::stop_listening),
      is_shake_support(this, &Sensor::ask_support) {}

void Sensor::load() {
  if (on_windows()) return;
  sdk().register_cb("SHAKE_EVENT", [this](const Value& id, std::string_view text) {
    on_shake(json::decode(text)["event"]);
  });
}

void Sensor::set_threshold(double milliseconds) {
  // An infinite threshold could never reach the host: the next registration would be refused with it.
  if (!(milliseconds > 0) || !std::isfinite(milliseconds)) return;
  threshold_ = milliseconds;
  send_threshold("ACT_SENSOR_SET_THRESHOLD", "set_threshold");
}

void Sensor::listen(Callback listener) {
  listener_ = std::move(listener);
  send_threshold("ACT_SENSOR_SHAKE_REGISTER", "register_shake");
}

void Sensor::send_threshold(std::string_view command, std::string_view function) {
  if (on_android()) use<HostCalls>().sync_command(command, map({{"value", threshold_}}));
  if (on_ios()) use<HostCalls>().sync_call(function, threshold_);
}

void Sensor::stop_listening() {
  listener_ = {};
  if (on_android()) use<HostCalls>().sync_command("ACT_SENSOR_SHAKE_UNREGISTER");
  if (on_ios()) use<HostCalls>().sync_call("unregister_shake");
}

bool Sensor::ask_support() {
  if (on_windows()) return false;
  HostCalls& calls = use<HostCalls>();
  const Value answer = on_android() ? calls.sync_command("IS_SENSOR_SHAKE_SUPPORT")["support"]
                                    : calls.sync_call("is_shake_support");
  use<Log>().plain("is_shake_support: ", answer.truthy());
  return answer.truthy();
}

void Sensor::on_shake(const Value& event) {
  if (event.is_nil()) return;
  use<Log>().plain("shake event: ", event);
  listener_(event);
}

void Sensor::describe(Exports& exports) {
  exports.constant("SHAKE_EVENT",
                   map({{"BEGIN", SHAKE_BEGIN}, {"END", SHAKE_END}, {"CANCEL", SHAKE_CANCEL}}));
  if (!on_windows()) exports.variable("TimeThreshold", [this] { return threshold(); });
  exports.function("set_threshold", [this](const Value& ms) { set_threshold(ms.number_or(0)); });
  exports.function("register_shake", register_shake);
  exports.function("unregister_shake", unregister_shake);
  exports.function("is_shake_support", is_shake_support);
}

}  // namespace vuvodez
