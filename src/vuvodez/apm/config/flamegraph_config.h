// The settings of remote flamegraph tasks, from the configuration centre's namespace "dorix_flamegraph":
// defaults, overlaid by the cached record, and updated key by key from the centre.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

inline constexpr std::string_view FLAMEGRAPH_NAMESPACE = "dorix_flamegraph";
inline constexpr std::string_view CATEGORY_FLAMEGRAPH_TASKS = "flamegraph_tasks";

class FlamegraphConfig final : public Module {
 public:
  using Module::Module;

  void init();
  void set_update_callback(std::string_view category, Configurator::UpdateCallback callback);
  // As the configuration's reader: the whole category for an empty key.
  Value get(std::string_view category, std::string_view key, const Value& fallback = {}) const;
  void handle_update(const Value& record);

  void describe(Exports& exports) override;

 private:
  Value conf_ = map();
  std::map<std::string, Configurator::UpdateCallback, std::less<>> callbacks_;
  bool is_inited_ = false;
};

}  // namespace vuvodez
