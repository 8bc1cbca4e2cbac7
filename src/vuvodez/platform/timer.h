// The SDK's only timer. It fires once, from a later `tick`, and cannot be cancelled: guard the callback with
// a Generation if it may go stale. Periodic work sets a new timer each time.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Timer final : public Module {
 public:
  using Module::Module;

  void once(Seconds interval, Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
