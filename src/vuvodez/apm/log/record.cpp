#include "vuvodez/apm/log/record.h"

#include <array>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

struct LevelName {
  std::string_view name;
  std::string_view short_name;
};

// By level number, from CRITICAL 1 to DEBUG 5.
constexpr std::array<LevelName, 5> kLevels = {
    {{"CRITICAL", "CRI"}, {"ERROR", "ERR"}, {"WARNING", "WAR"}, {"INFO", "INF"}, {"DEBUG", "DBG"}}};

}  // namespace

Value LogRecord::to_value() const {
  Value out = map({{"module", module}, {"level", level}, {"timestamp", timestamp}, {"msg", msg}});
  if (line) out.set("line", *line);
  if (!tags.is_nil()) out.set("tags", tags);
  if (values) {
    Value items = list();
    for (const std::string& value : *values) items.push(value);
    out.set("values", items);
  }
  if (!args.is_nil()) out.set("args", args);
  return out;
}

std::optional<std::string_view> level_short_name(int level) {
  if (level < 1 || level > 5) return std::nullopt;
  return kLevels[level - 1].short_name;
}

std::optional<int> level_of_name(std::string_view name, bool any_case) {
  for (size_t i = 0; i < kLevels.size(); ++i) {
    if (any_case ? equals_ignoring_case(kLevels[i].name, name) : kLevels[i].name == name) {
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

bool is_log_level(const Value& level) {
  const std::optional<int64_t> number = level.is_number() ? level.integer() : std::nullopt;
  return number && *number >= 1 && *number <= 5;
}

}  // namespace vuvodez
