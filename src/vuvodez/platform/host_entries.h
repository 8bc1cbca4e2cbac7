// The callbacks through which the Android and Windows hosts reach into the SDK on their own accord.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class HostEntries final : public Module {
 public:
  using Module::Module;
  void load() override;

 private:
  void register_script_calls();
  void register_foreign_calls();
  void clean_up_after_update();
};

}  // namespace vuvodez
