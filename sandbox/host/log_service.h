// The host's loggers (`log`, `log2`, `log_compat`) and log switches.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class LogService final : public HostService {
 public:
  struct Line {
    std::string text;
    bool structured = false;  // It came through `log2` or `log_compat`.
    std::string level, tag, record;
  };

  using HostService::HostService;
  void install() override;

  // Kept while the host records calls.
  const std::vector<Line>& lines() const { return lines_; }
  // How many lines hold the text, in their message or their record.
  int count(std::string_view text) const;
  void forget_lines() { lines_.clear(); }

  void on_line(std::function<void(const Line&)> listener);
  // The last {is_save, is_console, level} that the SDK sent.
  const Value& config() const { return config_; }

 private:
  void take(Line line);

  std::vector<Line> lines_;
  std::vector<std::function<void(const Line&)>> listeners_;
  Value config_;
};

}  // namespace vuvodez::sandbox
