// Carries events and labels to the optional performance monitor, and does nothing but warn without it.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmBridge final : public Module {
 public:
  using Module::Module;

  // Whether the monitor was present at the first look, and the package declares its vendor.
  bool is_dorix_enabled();

  // The params become the event's labels; `ab_type` and `net_type_name` are written into them.
  void commit_event(std::string_view event_name, const Value& params = {});
  // The two halves of `commit_event`, for a caller that makes the params only for the monitor: whether the
  // event goes on (a warning when it does not), and handing it on.
  bool takes_event();
  void post_event(std::string_view event_name, const Value& params);

  // The monitor calls `value_of` whenever it collects its labels. Needs no vendor declaration.
  void add_dynamic_label(std::optional<std::string_view> label, Callback value_of);

  void describe(Exports& exports) override;

 private:
  std::optional<bool> is_monitor_present_;
};

}  // namespace vuvodez
