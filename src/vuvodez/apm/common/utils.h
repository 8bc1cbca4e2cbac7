// The package's table helpers and its protected call. `merge_table` here copies and refuses a change of type;
// it is not the SDK's in-place merge.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/args.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// The metric-name rule: [a-zA-Z_:][a-zA-Z0-9_:]*, and nothing that is not text.
bool is_metric_name_valid(const Value& name);

// Deep equality where numbers may differ by `margin` (when it is 0 or more); tables that hold themselves
// compare equal when both sides come back to a table at the same place.
bool is_table_equals(const Value& actual, const Value& expected, std::optional<double> margin = std::nullopt);

// The type names that the package's log lines print: "nil", "boolean", "number", "string", "table",
// "function".
std::string_view apm_type_name(const Value& value);

class ApmUtils final : public Module {
 public:
  using Module::Module;

  // `advanced` over `base`: `base` itself when `replacing`, else a deep copy of it. A value of another type
  // is refused with an error line; nested tables merge into new tables, so `base`'s own are never changed.
  Value merge_table(const Value& base, const Value& advanced, bool replacing = false);

  // Calls the function with the items of `args` (when it is a non-empty list) or with `args` as the only
  // argument; its results, or none after a failure, which is logged with the arguments.
  Values exec(const Callback& function, const Value& args = {});
  // The same for a step of the package's own: false after a failure, which is logged with `args`.
  bool exec_step(const std::function<void()>& step, const Value& args);

  void describe(Exports& exports) override;

 private:
  // Merges into `target`, whose nested tables are its own when `owns_nested`; `path` holds the tables of
  // `advanced` being merged, so that one that holds itself ends the walk.
  void merge_into(const Value& target, const Value& advanced, bool owns_nested,
                  std::vector<const void*>& path);
  void log_failure(const Value& args, std::string_view error);
};

}  // namespace vuvodez
