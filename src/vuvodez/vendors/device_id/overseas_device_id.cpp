#include "vuvodez/vendors/device_id/overseas_device_id.h"

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

// An empty pid counts as none throughout: every device that had it would present the same identity.
void OverseasDeviceId::init() {
  if (on_android() || pid_.get().has_text()) return;
  const Value guest_pid = LazyKeyStore(sdk(), "OFFICIAL_ULTO_IOS_PID").get();
  if (guest_pid.has_text()) return pid_.set(guest_pid);
  use<Topics>().subscribe(topic::user_center::USER_CENTER_INIT_SUCCESS, on_user_center_init_);
}

// Only over a store read whole that holds no pid: one that could not be read at the start may hold it.
void OverseasDeviceId::adopt_si() {
  const std::string si = use<UserCenter>().get_si();
  const std::optional<Value> stored = pid_.load();
  if (!si.empty() && stored && !stored->has_text()) pid_.set(si);
}

void OverseasDeviceId::get_android_device_info(const Callback& cb) {
  const Value stored_pid = android_pid_.get();
  const Value pid = stored_pid.has_text() ? stored_pid : use<Sysinfo>().device_with_android_id();
  if (const Value ext = advertising_id_.get(); ext.truthy()) {
    cb(pid, ext);
    return;
  }
  use<Sysinfo>().gaid_async([this, pid, cb](const Value& reply) {
    const Value ext = reply["value"].or_else("");
    advertising_id_.set(ext);
    cb(pid, ext);
  });
}

void OverseasDeviceId::get_ios_device_info(const Callback& cb) {
  const Value pid = pid_.get();
  pid.has_text() ? cb(pid, "") : cb();
}

}  // namespace vuvodez
