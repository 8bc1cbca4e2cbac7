// Protects and times the public calls of a module. Only the outermost call is guarded; calls inside it are
// plain ones.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class GuardedCalls final : public Module {
 public:
  using Module::Module;

  // The function's first result, or {code, message: "sdk_inner_error"} when it throws. A slow call is logged.
  Values vuvodez_call(const Callback& function, Args args);

  // A function that goes through `vuvodez_call`.
  Callback wrap(Callback function);
  // Wraps, in place, every function of the table whose name does not begin with "_".
  void do_export_wrapping(const Value& module);

  void describe(Exports& exports) override;

 private:
  bool is_inside_call_ = false;
};

}  // namespace vuvodez
