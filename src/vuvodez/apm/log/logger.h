// Structured loggers for the game's own code: leveled records with a module name, a time, an optional
// call-site location, tags, and a finished message or a template with values, handed to every bucket of
// the one bucket list. Nothing is written before the package has finished its start-up.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/apm/log/record.h"
#include "vuvodez/apm/log/text_form.h"
#include "vuvodez/core/args.h"
#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmLogger;

// How a logging call gives its message: values, a printf-style format, or a template with values.
enum class RecordStyle { kPlain, kFormat, kTemplate };

// Where a call in the game's code was made: a default argument `SourceSite::current()` gives its caller's.
struct SourceSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourceSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// None for calls by name.
using CallSite = std::optional<SourceSite>;

// What every logger shares: the bucket list, the preferred bucket, the statistics and the runners of
// protected calls that are running now.
class LoggerHub final : public Module {
 public:
  using Module::Module;
  ~LoggerHub() override;

  std::shared_ptr<ApmLogger> new_logger(std::optional<std::string> module_name = std::nullopt);

  // {level = {[1] = n, ...}, traceback_cnt = n}.
  Value stats() const;
  // The preferred bucket: a cloud bucket in the "text" layout until one is set.
  std::shared_ptr<LogBucket> get_bucket();
  // Returns the one it replaces.
  std::shared_ptr<LogBucket> set_bucket(std::shared_ptr<LogBucket> bucket);
  // Gives tables a text form of their own.
  void set_text_hook(TextHook hook) { text_hook_ = std::move(hook); }
  const TextHook& text_hook() const { return text_hook_; }

  void describe(Exports& exports) override;

 private:
  friend class ApmLogger;
  friend class PcallScope;

  void deliver(LogRecord& record);
  std::vector<std::shared_ptr<LogBucket>> build_buckets();

  std::vector<std::shared_ptr<LogBucket>> buckets_;
  std::shared_ptr<LogBucket> fallback_;
  std::shared_ptr<LogBucket> preferred_;
  std::array<int64_t, 5> counts_{};
  int64_t traceback_cnt_ = 0;
  std::vector<const void*> running_pcalls_;
  TextHook text_hook_;
};

// Marks a protected call that a runner registered with `add_pcall` makes, for as long as it runs.
class PcallScope {
 public:
  PcallScope(LoggerHub& hub, const Callback& runner);
  ~PcallScope();
  PcallScope(const PcallScope&) = delete;
  PcallScope& operator=(const PcallScope&) = delete;

 private:
  LoggerHub& hub_;
};

class ApmLogger {
 public:
  static constexpr int CRITICAL = 1, ERROR = 2, WARNING = 3, INFO = 4, DEBUG = 5;

  ApmLogger(LoggerHub& hub, std::optional<std::string> module_name, int level);

  using Site = SourceSite;
  // Plain: the values' texts joined by blanks.
  Values Debug(Args args, Site at = Site::current()) { return write(DEBUG, RecordStyle::kPlain, args, at); }
  Values Info(Args args, Site at = Site::current()) { return write(INFO, RecordStyle::kPlain, args, at); }
  Values Warning(Args args, Site at = Site::current()) {
    return write(WARNING, RecordStyle::kPlain, args, at);
  }
  Values Error(Args args, Site at = Site::current()) { return write(ERROR, RecordStyle::kPlain, args, at); }
  Values Critical(Args args, Site at = Site::current()) {
    return write(CRITICAL, RecordStyle::kPlain, args, at);
  }
  // Format: a printf-style format, then its arguments.
  Values Debugf(Args args, Site at = Site::current()) { return write(DEBUG, RecordStyle::kFormat, args, at); }
  Values Infof(Args args, Site at = Site::current()) { return write(INFO, RecordStyle::kFormat, args, at); }
  Values Warningf(Args args, Site at = Site::current()) {
    return write(WARNING, RecordStyle::kFormat, args, at);
  }
  Values Errorf(Args args, Site at = Site::current()) { return write(ERROR, RecordStyle::kFormat, args, at); }
  Values Criticalf(Args args, Site at = Site::current()) {
    return write(CRITICAL, RecordStyle::kFormat, args, at);
  }
  // Template: a template with "{name}" slots, then its values.
  Values DebugS(Args args, Site at = Site::current()) {
    return write(DEBUG, RecordStyle::kTemplate, args, at);
  }
  Values InfoS(Args args, Site at = Site::current()) { return write(INFO, RecordStyle::kTemplate, args, at); }
  Values WarningS(Args args, Site at = Site::current()) {
    return write(WARNING, RecordStyle::kTemplate, args, at);
  }
  Values ErrorS(Args args, Site at = Site::current()) {
    return write(ERROR, RecordStyle::kTemplate, args, at);
  }
  Values CriticalS(Args args, Site at = Site::current()) {
    return write(CRITICAL, RecordStyle::kTemplate, args, at);
  }
  // The level, location and time given; the level must be one of the five unless the filter drops it.
  Values ManualLog(const Value& level, const Value& location, const Value& time, Args args,
                   Site at = Site::current());
  Values ManualLogf(const Value& level, const Value& location, const Value& time, Args args,
                    Site at = Site::current());
  Values ManualLogS(const Value& level, const Value& location, const Value& time, Args args,
                    Site at = Site::current());

  // The common road of every logging operation.
  Values write(int level, RecordStyle style, Args args, CallSite site, const Value& location = {},
               const Value& time = {});

  void set_module(std::optional<std::string> name) { module_name_ = std::move(name); }
  void set_log_level(int level) { log_level_ = level; }
  int log_level() const { return log_level_; }
  int verbose() const { return verbose_; }
  // A function makes a dynamic tag; any other value is kept as its text.
  void tag(std::string_view key, const Value& value);
  void untag(std::string_view key);
  // The tags that a record would carry now.
  Value get_tag() const;
  // Applies the fields one by one; an Error for an unknown field or a bad value.
  void config(const Value& fields);
  void add_pcall(const Value& runner, const Value& level);

  // Returns its arguments when `v` holds; else writes a traceback record and raises the message.
  Values Assert(Args args, CallSite at = Site::current());
  // Writes a traceback record and raises the message, located at the call when `level` is 1 or more.
  [[noreturn]] void SError(const Value& message, const Value& level = 1, CallSite at = Site::current());
  // A message handler for protected calls: writes the traceback record at CRITICAL.
  Values xpcall_msgh(const Value& message);

 private:
  enum class Mode { kSimple, kStrict, kProduct };

  std::string value_text(const Value& value, int level) const;
  bool texts_first(int level) const;
  Value record_tags() const;
  Values traceback(std::string_view kind, const Value& error, CallSite site, int level);
  int traceback_level() const;
  void choose_mode();

  LoggerHub& hub_;
  std::optional<std::string> module_name_;
  int log_level_;
  int verbose_ = 15;
  bool log_src_ = true;
  double stack_level_ = 1;
  Value static_tags_;
  Value dynamic_tags_;
  int callback_level_ = ERROR;
  Callback callback_;
  std::optional<bool> product_, use_simple_serialize_, log_table_;
  Mode mode_ = Mode::kStrict;
  std::map<const void*, std::pair<Callback, int>> pcalls_;
};

// "file:line" of a call site.
std::string site_text(const SourceSite& site);

}  // namespace vuvodez
