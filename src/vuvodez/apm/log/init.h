// The front of the one default logger, as `log` of the package: every logging and error operation runs
// protected, so a failure goes to the package's error handler and the caller goes on with nothing.
#pragma once

#include <functional>
#include <memory>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/log/logger.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmLog;

// The nine verbose operations of one verbose level: they write while that level is within the default
// logger's `verbose`, as it stood at the last `config` through the front, and do nothing otherwise.
class VerboseOps {
 public:
  using Site = SourceSite;
  VerboseOps(ApmLog& front, bool enabled) : front_(front), enabled_(enabled) {}
  Value Warning(Args args, Site at = Site::current());
  Value Warningf(Args args, Site at = Site::current());
  Value WarningS(Args args, Site at = Site::current());
  Value Info(Args args, Site at = Site::current());
  Value Infof(Args args, Site at = Site::current());
  Value InfoS(Args args, Site at = Site::current());
  Value Debug(Args args, Site at = Site::current());
  Value Debugf(Args args, Site at = Site::current());
  Value DebugS(Args args, Site at = Site::current());

 private:
  Value write(int level, RecordStyle style, Args args, Site at);

  ApmLog& front_;
  bool enabled_;
};

class ApmLog final : public Module {
 public:
  static constexpr int kMaxVerbose = 15;

  using Module::Module;
  using Site = SourceSite;
  void load() override;

  // Follows the log category's "level" and "disable_debug_stack" updates.
  void init();

  ApmLogger& logger() { return *logger_; }

  // Runs one operation of the default logger protected: its first result, or nil after a failure.
  Value guarded(const std::function<Values(ApmLogger&)>& operation);

  Value Debug(Args args, Site at = Site::current()) {
    return plain(ApmLogger::DEBUG, RecordStyle::kPlain, args, at);
  }
  Value Info(Args args, Site at = Site::current()) {
    return plain(ApmLogger::INFO, RecordStyle::kPlain, args, at);
  }
  Value Warning(Args args, Site at = Site::current()) {
    return plain(ApmLogger::WARNING, RecordStyle::kPlain, args, at);
  }
  Value Error(Args args, Site at = Site::current()) {
    return plain(ApmLogger::ERROR, RecordStyle::kPlain, args, at);
  }
  Value Critical(Args args, Site at = Site::current()) {
    return plain(ApmLogger::CRITICAL, RecordStyle::kPlain, args, at);
  }
  Value Errorf(Args args, Site at = Site::current()) {
    return plain(ApmLogger::ERROR, RecordStyle::kFormat, args, at);
  }
  Value ErrorS(Args args, Site at = Site::current()) {
    return plain(ApmLogger::ERROR, RecordStyle::kTemplate, args, at);
  }
  Value Assert(Args args, Site at = Site::current());
  Value SError(const Value& message, const Value& level = 1, Site at = Site::current());

  // Not protected: failures reach the caller.
  void config(const Value& fields);
  void set_module(std::optional<std::string> name) { logger_->set_module(std::move(name)); }
  void set_log_level(int level) { logger_->set_log_level(level); }
  std::shared_ptr<LogBucket> set_bucket(std::shared_ptr<LogBucket> bucket);
  std::shared_ptr<LogBucket> get_bucket();

  // Whether verbose level `n` writes.
  bool V(double n) const { return n <= verbose_; }
  // The operations of verbose level 1 to 15; an Error naming any other index.
  VerboseOps V_at(const Value& n);

  void describe(Exports& exports) override;

 private:
  friend class VerboseOps;
  // A call below the level, or before the start-up, cannot fail: it skips the protection. On the frame path.
  Value plain(int level, RecordStyle style, Args args, CallSite site) {
    if (level > logger_->log_level() || !is_running()) return {};
    return open(level, style, args, site);
  }
  bool is_running() const { return global_->is_dorix_sdk_initialized(); }
  Value open(int level, RecordStyle style, Args args, CallSite site);
  void on_update(std::string_view key, const Value& value);

  std::shared_ptr<ApmLogger> logger_;
  const ApmGlobal* global_ = nullptr;
  int verbose_ = kMaxVerbose;
};

}  // namespace vuvodez
