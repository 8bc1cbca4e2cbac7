/*
 * Sends the SDK's log lines through take(), which calls the listeners and then stores the line
 * only while the host records calls. count() therefore finds nothing when recording is off, though
 * listeners still hear each line. The log switches are separate: a switch that carries settings
 * replaces the whole config.
 */
#include "sandbox/host/log_service.h"

#include <algorithm>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void LogService::install() {
  // Lines are kept here, not among the host's calls.
  host_.define("log", [this](const std::string& text) { take({.text = text}); });
  const Callback structured = [this](const std::string& text, const std::string& level,
                                     const std::string& tag, const std::string& record) {
    take({text, true, level, tag, record});
  };
  host_.define("log2", structured);

  switch (host_.os()) {
    case Os::kAndroid:
      host_.define("log_compat", structured);
      // This switch is accepted but leaves config_ as it was.
      host_.invoke_command("OPEN_LOG", [](const Command&) { return Value(); });
      host_.async_command("OPEN_LOG_WITH_CONFIG",
                          [this](const Command& command, Reply) { config_ = command.params; });
      break;
    case Os::kIos:
      host_.async_function("open_log_with_config",
                           [this](Reply, const std::string& text) { config_ = json::decode(text); });
      break;
    case Os::kWindows:
      // Windows sends a bare flag, so it is wrapped: open_log(true) gives {is_console: true},
      // without is_save or level.
      host_.sync_function("open_log", [this](bool is_open) { config_ = map({{"is_console", is_open}}); });
      break;
  }
}

int LogService::count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [text](const Line& line) {
    // A line with the text in both fields counts once.
    return contains_text(line.text, text) || contains_text(line.record, text);
  }));
}

void LogService::on_line(std::function<void(const Line&)> listener) {
  listeners_.push_back(std::move(listener));
}

void LogService::take(Line line) {
  for (const auto& listener : listeners_) listener(line);
  // Storing comes last because the move empties the line that the listeners read.
  if (host_.options().record_calls) lines_.push_back(std::move(line));
}

}  // namespace vuvodez::sandbox
