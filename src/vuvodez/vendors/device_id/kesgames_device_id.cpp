#include "vuvodez/vendors/device_id/kesgames_device_id.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

// A device that hides an id reports zeros in its place.
bool is_valid_android_id(const Value& id) { return !trim(id.text(), "0").empty(); }
bool is_valid_oaid(const Value& id) { return id != "-1" && !trim(id.text(), "0-").empty(); }

}  // namespace

// The stores cache what they have read or written, so an answer once complete stays for the process.
void KesgamesDeviceId::get_android_device_info(const Callback& cb) {
  if (!android_pid_.get().truthy() || !android_ext_.get().truthy()) derive_android_ids();
  cb(android_pid_.get(), android_ext_.get());
}

void KesgamesDeviceId::derive_android_ids() {
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value android_id = pkg_info["android_id"];
  const Value oaid = pkg_info["oaid"];
  const bool has_risk = !is_valid_android_id(android_id) && !is_valid_oaid(oaid);

  has_risk_.set(to_text(has_risk));
  if (has_risk) {
    use<Stat>().stat_action("androidid_oaid_invalid", concat("andrid:", android_id, ",oaid:", oaid), true,
                            map({{STAT_KEY::IS_PRIORITY_HIGH, true}}));
  }
  android_pid_.set(pkg_info["device_android_id"]);
  android_ext_.set(has_risk ? android_si_.get() : oaid.or_else(""));
}

void KesgamesDeviceId::get_ios_device_info(const Callback& cb) {
  const Value pid = permanent_pid_.get();
  pid.truthy() ? cb(pid, "") : cb();
}

bool KesgamesDeviceId::check_token_has_risk() { return has_risk_.get() == "true"; }

void KesgamesDeviceId::set_si(const Value& si) {
  if (!is_open_ || !si.has_text()) return;
  LazyKeyStore& store = on_android() ? android_si_ : permanent_pid_;
  // A store that cannot be read may hold the pid for good.
  const std::optional<Value> stored = store.load();
  if (stored && !stored->has_text()) store.set(si);
}

void KesgamesDeviceId::describe(Exports& exports) {
  DeviceIdModel::describe(exports);
  exports.function("set_si", &KesgamesDeviceId::set_si);
}

}  // namespace vuvodez
