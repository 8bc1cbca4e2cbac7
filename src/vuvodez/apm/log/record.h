// The one shape of a structured log record, the interface that every bucket offers, and the level table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

struct LogRecord {
  std::string module;
  int level = 0;
  double timestamp = 0;  // Seconds since 1970; a fraction gives the milliseconds.
  std::optional<std::string> line;
  Value tags;  // Text to text, or nil when the logger has no tag sets.
  Value msg;   // The finished text, or the template; a map for records of other catalogs.
  std::optional<std::vector<std::string>> values;
  Value args;  // The template's argument map, once a formatter has made it.

  // As the game's callback sees it.
  Value to_value() const;
};

// Writes or forwards records. A bucket that keeps a record after `put` keeps a copy.
class LogBucket {
 public:
  virtual ~LogBucket() = default;
  virtual Value put(std::string_view catalog, LogRecord& record) = 0;
  virtual void close() {}
};

inline constexpr std::string_view kLogCatalog = "log";

// "CRI", "ERR", "WAR", "INF", "DBG"; nothing for a level outside the table.
std::optional<std::string_view> level_short_name(int level);
// The number of "DEBUG" ... "CRITICAL"; `any_case` also reads them without regard to case.
std::optional<int> level_of_name(std::string_view name, bool any_case = false);
bool is_log_level(const Value& level);

}  // namespace vuvodez
