#include "vuvodez/apm/profile/mem_profiling.h"

#include <algorithm>
#include <vector>

#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// `path` holds the tables from the root down to this one, so that a table holding itself ends there.
Value node(const Value& name, const Value& value, int level, std::vector<const void*>& path) {
  // A node without children carries an empty object.
  const Value made = map({{"v", value.is_number() ? value : Value(0)}, {"n", name}, {"c", map()}});
  if (!value.is_table() || level > MemProfiling::MAX_STACK_DEPTH) return made;
  if (std::find(path.begin(), path.end(), value.identity()) != path.end()) return made;
  const Value children = list();
  path.push_back(value.identity());
  for (const auto& [key, child] : value.entries()) children.push(node(key, child, level + 1, path));
  path.pop_back();
  if (!children.empty()) made.set("c", children);
  return made;
}

}  // namespace

Value MemProfiling::build_tree(const Value& memory) {
  std::vector<const void*> path;
  return node("root", memory, 1, path);
}

void MemProfiling::collect_mem_profiling(const Value& memory) {
  if (!memory.is_table()) return;
  ApmTime& time = use<ApmTime>();
  const int64_t report_time = time.now_ms();
  const double start = time.system_clock();
  const std::optional<std::string> text = use<JsonUtils>().encode(build_tree(memory));
  const double cost_ms = time.system_clock() - start;
  // A tree that cannot be written, too deep or holding a number that is not finite, is not posted.
  if (!text) return use<Log>().error("apm_mem_profiling", "the memory tree cannot be encoded");
  use<ApmEvent>().post_with_high_priority("mem_profiling", map({{"report_time", report_time}}), *text,
                                          map({{"cost_ms", cost_ms}}));
}

void MemProfiling::describe(Exports& exports) {
  exports.function("collect_mem_profiling", &MemProfiling::collect_mem_profiling);
}

}  // namespace vuvodez
