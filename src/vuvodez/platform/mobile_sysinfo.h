// What the Sysinfo of Android and that of iOS have in common.
#pragma once

#include "vuvodez/platform/sysinfo.h"

namespace vuvodez {

class MobileSysinfo : public Sysinfo {
 public:
  using Sysinfo::Sysinfo;

  void network_current_state_async(Callback cb) override;
  void get_disk_info_async(Callback cb) override;
  void get_hardware_info(Callback cb) override;
  int64_t run_time() override;

  void describe(Exports& exports) override;

 protected:
  // Asked only of a host that supports it.
  virtual Value hardware_record() = 0;
  // Anything but a positive number passes as it is.
  static Value in_millions(const Value& number);
};

}  // namespace vuvodez
