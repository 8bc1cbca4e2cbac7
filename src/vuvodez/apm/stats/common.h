// What the API and RPC statistics share: their series written as JSON array texts of bounded length, and
// paths mapped by the configured patterns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// Whether `pattern` matches anywhere in `text`. Only "%w" (an ASCII letter or digit), "+" (one or more of the
// item before) and literal characters bind; "%" before another character stands for that character.
bool find_pattern(std::string_view pattern, std::string_view text);

class StatsCommon final : public Module {
 public:
  using Module::Module;

  // {metric_group: JSON array texts} of the members that had calls, or nil when none had; clears the group.
  Value get_stats(AggregateGroup* group);
  // The path to report, and an error text or nothing.
  std::pair<std::string, std::optional<std::string>> apply_pattern(std::string_view path) const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
