// Turns a log record into one line in one of four layouts ("text", "json", "simple_text", "cloud_text"),
// optionally wrapped in the level's terminal colour.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/apm/log/record.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

using LogFormatter = std::function<std::string(std::string_view catalog, LogRecord& record)>;

class ApmLogFormatter final : public Module {
 public:
  using Module::Module;

  // An Error naming the layout when there is none of that name.
  LogFormatter get_formatter(std::string_view format, bool color);
  // The date and time in UTC+8 and the milliseconds: "2024-01-31 13:05:09.042".
  std::string format_time(double seconds);

  void describe(Exports& exports) override;

 private:
  std::string text_layout(LogRecord& record, bool with_time);
  std::string json_layout(std::string_view catalog, LogRecord& record);

  int64_t cached_second_ = 0;
  std::string cached_text_;
  bool has_cache_ = false;
};

// The terminal colour of a level; 0 for none.
int level_color(int level);

}  // namespace vuvodez
