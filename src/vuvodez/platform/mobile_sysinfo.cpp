#include "vuvodez/platform/mobile_sysinfo.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

void MobileSysinfo::network_current_state_async(Callback cb) {
  cb(map({{"succ", true}, {"state", network_current_state()}}));
}

void MobileSysinfo::get_disk_info_async(Callback cb) { cb(false, -1, "only windows support"); }

void MobileSysinfo::get_hardware_info(Callback cb) {
  cb(is_support_hardware_info() ? hardware_record() : map());
}

int64_t MobileSysinfo::run_time() { return millis_since(launch_time()); }

Value MobileSysinfo::in_millions(const Value& number) {
  return number.number_or(0) > 0 ? Value(*number.number() / 1e6) : number;
}

void MobileSysinfo::describe(Exports& exports) {
  Sysinfo::describe(exports);
  exports.function("device_with_android_id", &Sysinfo::device_with_android_id);
  exports.function("get_boot_time", &Sysinfo::get_boot_time);
}

}  // namespace vuvodez
