/*
 * Hands out closures that render a log record, chosen by layout name and optionally wrapped in
 * colour codes. The "text", "simple_text" and "json" closures call back into this module, so they
 * must not outlive it. Those that print a time share format_time and its one-second cache.
 * Rendering can change the record, as text_layout fills in a line that is not set.
 */
#include "vuvodez/apm/log/formatter.h"

#include <algorithm>
#include <cmath>

#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/log/text_form.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// Keeps the cast to int64_t in format_time defined: 1e17 is well below that type's limit of about
// 9.2e18.
constexpr double kLatestSeconds = 1e17;

std::string_view checked_short_name(int level) {
  const std::optional<std::string_view> name = level_short_name(level);
  if (!name) throw Error(concat("log level not exist, level: ", level));
  return *name;
}

// Joins the tags in the order entries() gives them: uid 7 and zone "a" become "uid:7,zone:a".
// Commas and colons inside a value are not escaped.
std::string tag_list(const Value& tags) {
  std::string out;
  for (const auto& [key, value] : tags.entries()) {
    if (!out.empty()) out += ',';
    out += concat(to_text(key), ":", to_text(value));
  }
  return out;
}

// The level is checked first because level_color gives 0 both for level 4 and for an unknown
// level: 4 returns the text unchanged, an unknown one throws.
std::string colored(int level, std::string text) {
  checked_short_name(level);
  const int color = level_color(level);
  if (color == 0) return text;
  return concat("\x1b[", color, "m", text, "\x1b[0m");
}

// Unlike the text layouts, JSON accepts a level without a name and writes its number as text.
Value short_name_or_number(int level) {
  const std::optional<std::string_view> name = level_short_name(level);
  return name ? Value(*name) : Value(to_text(level));
}

}  // namespace

// The same numbers stand in the level_desc constant in describe; change both together.
int level_color(int level) {
  switch (level) {
    case 1:
      return 91;
    case 2:
      return 31;
    case 3:
      return 33;
    case 5:
      return 36;
    default:
      return 0;
  }
}

// The finite check is needed beside the limit because NaN compares false with any bound.
std::string ApmLogFormatter::format_time(double seconds) {
  // As the time library takes unix seconds from outside.
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLatestSeconds)
    throw Error("unix time is out of range");
  // Whole milliseconds first, as the host log's time is read: the fraction alone loses its last digit to
  // binary rounding (.123 of a present-day time is .12299990654 s).
  const double total_ms = std::floor(seconds * 1000);
  // Rounding down in both steps keeps the milliseconds positive before 1970: -0.5 gives -500 ms,
  // second -1 and 500 ms.
  const double whole = std::floor(total_ms / 1000);
  const auto second = static_cast<int64_t>(whole);
  // The date text is rebuilt only when the second changes. has_cache_ tells an empty cache from a
  // cached second 0, the initial value of cached_second_.
  if (!has_cache_ || second != cached_second_) {
    cached_text_ = apm_time::format(second, false);
    cached_second_ = second;
    has_cache_ = true;
  }
  // Near the limit a double can no longer hold single milliseconds, so the difference may fall
  // outside 0 to 999; the clamp keeps it to three digits.
  const int64_t millis = std::clamp<int64_t>(static_cast<int64_t>(total_ms - whole * 1000), 0, 999);
  char digits[4] = {static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                    static_cast<char>('0' + millis % 10), '\0'};
  return concat(cached_text_, ".", digits);
}

std::string ApmLogFormatter::text_layout(LogRecord& record, bool with_time) {
  if (!record.line) record.line = std::string();
  std::string out;
  if (with_time) {
    out = concat("[", format_time(record.timestamp), " ", checked_short_name(record.level), " *",
                 record.module, "*]");
  } else {
    // The name is not printed here, but the call still throws, so both text layouts refuse the
    // same levels.
    checked_short_name(record.level);
  }
  out += *record.line;
  const std::string message = message_text(record);
  // With an empty line, module "net" and tag uid 7, the result is "[2024-01-31 13:05:09.042 INF
  // *net*]:[uid:7] hello". An empty tag table still prints "[]".
  if (record.tags.is_table()) return concat(out, ":[", tag_list(record.tags), "] ", message);
  return concat(out, ": ", message);
}

std::string ApmLogFormatter::json_layout(std::string_view catalog, LogRecord& record) {
  const std::string time = format_time(record.timestamp);
  // Outside the log catalog a table message is itself the body and any other value goes under
  // "msg". Tag and time are set last, so they replace fields of those names.
  if (catalog != kLogCatalog) {
    const Value body = record.msg.is_table() ? record.msg : map({{"msg", record.msg}});
    body.set("tag", "dorix.metrics");
    body.set("time", time);
    return use<JsonUtils>().encode(body).value_or("");
  }
  const Value body = map({{"tag", "dorix.log"},
                          {"module", record.module},
                          {"level", short_name_or_number(record.level)},
                          {"line", record.line ? Value(*record.line) : Value()},
                          {"tags", record.tags},
                          {"time", time}});
  // With values present, "msg" holds the rendered text and the raw message moves to "event".
  if (record.values) {
    body.set("msg", message_text(record));
    body.set("args", record.args);
    body.set("event", record.msg);
  } else {
    body.set("msg", record.msg);
  }
  return use<JsonUtils>().encode(body).value_or("");
}

LogFormatter ApmLogFormatter::get_formatter(std::string_view format, bool color) {
  LogFormatter layout;
  if (format.empty() || format == "text") {
    layout = [this](std::string_view, LogRecord& record) { return text_layout(record, true); };
  } else if (format == "simple_text") {
    layout = [this](std::string_view, LogRecord& record) { return text_layout(record, false); };
  } else if (format == "cloud_text") {
    layout = [](std::string_view, LogRecord& record) { return message_text(record); };
  } else if (format == "json") {
    layout = [this](std::string_view catalog, LogRecord& record) { return json_layout(catalog, record); };
  } else {
    // Thrown when the formatter is chosen, not when the first record is written.
    throw Error(std::string(format));
  }
  if (!color) return layout;
  // The colour codes surround the whole line, so coloured JSON must have them stripped before
  // parsing. An unknown level throws here even for layouts that accept it.
  return [layout](std::string_view catalog, LogRecord& record) {
    return colored(record.level, layout(catalog, record));
  };
}

void ApmLogFormatter::describe(Exports& exports) {
  exports.constant("level_desc", map({{"1", map({{"short", "CRI"}, {"color", 91}})},
                                      {"2", map({{"short", "ERR"}, {"color", 31}})},
                                      {"3", map({{"short", "WAR"}, {"color", 33}})},
                                      {"4", map({{"short", "INF"}})},
                                      {"5", map({{"short", "DBG"}, {"color", 36}})}}));
  exports.function("format_time", &ApmLogFormatter::format_time);
}

}  // namespace vuvodez
