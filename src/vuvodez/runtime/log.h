// The single entry for log lines. The host owns every destination; this front decides which lines reach it
// and in which form.
//
//   use<Log>().debug(kTag, "order ", order_id, ": ", reply);
//
// A tag is an area tag followed by the module's short name ("base#quarvel"; see module_tags.cpp). The parts
// are rendered only once the line has passed the gate: a table entry by entry, a lambda by what it returns,
// anything else in its text form. Secrets in them are masked by name (see secrets.h); never pass a bare one.
// Whatever the SDK holds as a secret (`hold_secrets`) is masked in every line that leaves, wherever it
// stands.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

enum class LogLevel { kNone = 0, kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kPassThrough = 99 };
enum class LogStyle { kDefault, kJson };

// A line without a tag has none; an empty tag is still a tag.
using LogTag = std::optional<std::string_view>;

class Log final : public Module {
 public:
  // Priorities of a configuration record; a smaller number wins.
  static constexpr int kHighPriority = 1, kDefaultPriority = 2, kLowPriority = 3;

  explicit Log(Sdk& sdk);
  ~Log() override;
  void load() override;

  // --- Writing ---

  template <class... Parts>
  void debug(LogTag tag, const Parts&... parts) {
    if (passes(LogLevel::kDebug, tag)) emit(LogLevel::kDebug, tag, render(parts...));
  }
  template <class... Parts>
  void info(LogTag tag, const Parts&... parts) {
    if (passes(LogLevel::kInfo, tag)) emit(LogLevel::kInfo, tag, render(parts...));
  }
  template <class... Parts>
  void warn(LogTag tag, const Parts&... parts) {
    if (passes(LogLevel::kWarn, tag)) emit(LogLevel::kWarn, tag, render(parts...));
  }
  // Ends with the address of the tag's user-guide page, if it has one.
  template <class... Parts>
  void error(LogTag tag, const Parts&... parts) {
    if (passes(LogLevel::kError, tag)) emit(LogLevel::kError, tag, render(parts...) + guide_tip(tag));
  }
  // The legacy entry: debug level, no tag.
  template <class... Parts>
  void log(const Parts&... parts) {
    debug(std::nullopt, parts...);
  }
  // An error line that is written only when the tag has a user-guide page.
  void tips(LogTag tag, std::string_view message);

  // Tells the values that a holder keeps as secrets from now on, in place of those it told before: a text
  // whole, a record by its texts under secret names, nil none.
  void hold_secrets(std::string_view holder, const Value& value);

  // The full form, as a game calls it. The message is written as it is: mask it first.
  void write(LogLevel level, LogTag tag, const Value& message, std::string_view header = {},
             LogStyle style = LogStyle::kDefault);
  // A structured entry (`debugt` ... `ignore_level`): nothing unless the record has `m` and `e`.
  void write_record(LogLevel level, const Value& record);

  // Whether such a line would be written: ask before building a costly record.
  bool passes(LogLevel level, const LogTag& tag) const { return open_ && passes_filters(level, tag); }

  // Straight to the host's plain logger, past the gate; behind "[l]" once `mark_plain_lines` was called.
  template <class... Parts>
  void plain(const Parts&... parts) {
    std::string line(plain_prefix());
    concat_to(line, parts...);
    write_plain(std::move(line));
  }
  void mark_plain_lines();

  // --- Configuration ---

  void open_log(bool is_open);
  // The record {is_save, is_console, level, white_modules, priority} is kept and completed in place.
  void open_log_with_config(const Value& config);
  void open_log_from_cc(const Value& config);
  bool is_log_open() const;
  // The current record, or an empty one.
  Value log_config() const;

  void set_log_level(int level);
  int get_log_level() const;
  void set_white_modules(const std::vector<std::string>& modules);
  Value get_white_modules() const;

  void open_log_block(bool is_open);
  bool is_block_tag() const;
  void add_block_tags(const std::vector<std::string>& tags);
  void del_block_tags(const std::vector<std::string>& tags);
  Value get_block_tags() const;

  void set_log_max_length(int64_t bytes);
  void set_log_length_limit(bool is_on);
  void enable_sdk_struct_log(bool is_on);
  void setup_mv_debugable(bool is_debug);
  void set_native(bool is_native);

  void describe(Exports& exports) override;
  // The members that the facade repeats.
  void describe_for_facade(Exports& exports);

 private:
  struct State;

  template <class... Parts>
  static std::string render(const Parts&... parts) {
    std::string out;
    (render_part(out, parts), ...);
    return masked(std::move(out));
  }
  template <class Part>
  static void render_part(std::string& out, const Part& part) {
    if constexpr (std::is_same_v<Part, Value>) {
      render_value(out, part);
    } else if constexpr (detail::Lambda<Part>) {
      render_part(out, part());
    } else {
      detail::append(out, part);
    }
  }
  static void render_value(std::string& out, const Value& value);
  static std::string masked(std::string text);

  bool passes_filters(LogLevel level, const LogTag& tag) const;
  std::string guide_tip(LogTag tag) const;
  void emit(LogLevel level, LogTag tag, std::string_view message, std::string_view header = {},
            const Value& record = {});
  Value encode_record(LogLevel level, std::string_view message, std::string_view header,
                      const Value& given) const;
  std::string_view plain_prefix() const;
  // The line begins with `plain_prefix()`.
  void write_plain(std::string line);
  void apply(const Value& config, bool is_open);
  void tell_host(const Value& config);
  void refresh_gate();
  void describe_writers(Exports exports);

  bool open_ = false;  // Debug mode, or either log switch.
  std::unique_ptr<State> state_;
};

}  // namespace vuvodez
