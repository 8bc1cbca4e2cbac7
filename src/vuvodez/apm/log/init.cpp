/*
 * Connects the native and the exported logging calls to one default logger. An ordinary call
 * passes the level and start-up checks in plain, then open runs the logger's write inside guarded,
 * which turns a failure into nil. Verbose calls first compare their level with verbose_, a copy of
 * the logger's setting taken in load and again in config. load must come before any other use, as
 * it sets the logger and the global state that plain reads; init then subscribes to configuration
 * updates.
 */
#include "vuvodez/apm/log/init.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

struct Operation {
  std::string_view name;
  int level;
  RecordStyle style;
};

// Drives the exports: a trailing "f" selects the format style and a trailing "S" the template
// style. The exported closures keep references to these entries, so the table must have static
// storage.
constexpr Operation kOperations[] = {{"Debug", ApmLogger::DEBUG, RecordStyle::kPlain},
                                     {"Info", ApmLogger::INFO, RecordStyle::kPlain},
                                     {"Warning", ApmLogger::WARNING, RecordStyle::kPlain},
                                     {"Error", ApmLogger::ERROR, RecordStyle::kPlain},
                                     {"Critical", ApmLogger::CRITICAL, RecordStyle::kPlain},
                                     {"Debugf", ApmLogger::DEBUG, RecordStyle::kFormat},
                                     {"Infof", ApmLogger::INFO, RecordStyle::kFormat},
                                     {"Warningf", ApmLogger::WARNING, RecordStyle::kFormat},
                                     {"Errorf", ApmLogger::ERROR, RecordStyle::kFormat},
                                     {"Criticalf", ApmLogger::CRITICAL, RecordStyle::kFormat},
                                     {"DebugS", ApmLogger::DEBUG, RecordStyle::kTemplate},
                                     {"InfoS", ApmLogger::INFO, RecordStyle::kTemplate},
                                     {"WarningS", ApmLogger::WARNING, RecordStyle::kTemplate},
                                     {"ErrorS", ApmLogger::ERROR, RecordStyle::kTemplate},
                                     {"CriticalS", ApmLogger::CRITICAL, RecordStyle::kTemplate}};

// The verbose operations: warnings, infos and debugs of the three styles.
constexpr std::string_view kVerboseNames[] = {"Warning", "Warningf", "WarningS", "Info",  "Infof",
                                              "InfoS",   "Debug",    "Debugf",   "DebugS"};

// Looks up the names in kVerboseNames while describe runs, so a name there that is absent from
// kOperations makes describe throw.
const Operation& operation_named(std::string_view name) {
  for (const Operation& operation : kOperations) {
    if (operation.name == name) return operation;
  }
  throw Error(std::string(name));
}

}  // namespace

// enabled_ was fixed when V_at made this object, so one kept across a config call goes on with the
// old answer. An enabled call still passes through plain and is dropped there when its level is
// above the log level.
Value VerboseOps::write(int level, RecordStyle style, Args args, Site at) {
  return enabled_ ? front_.plain(level, style, args, at) : Value();
}
Value VerboseOps::Warning(Args a, Site at) { return write(ApmLogger::WARNING, RecordStyle::kPlain, a, at); }
Value VerboseOps::Warningf(Args a, Site at) { return write(ApmLogger::WARNING, RecordStyle::kFormat, a, at); }
Value VerboseOps::WarningS(Args a, Site at) {
  return write(ApmLogger::WARNING, RecordStyle::kTemplate, a, at);
}
Value VerboseOps::Info(Args a, Site at) { return write(ApmLogger::INFO, RecordStyle::kPlain, a, at); }
Value VerboseOps::Infof(Args a, Site at) { return write(ApmLogger::INFO, RecordStyle::kFormat, a, at); }
Value VerboseOps::InfoS(Args a, Site at) { return write(ApmLogger::INFO, RecordStyle::kTemplate, a, at); }
Value VerboseOps::Debug(Args a, Site at) { return write(ApmLogger::DEBUG, RecordStyle::kPlain, a, at); }
Value VerboseOps::Debugf(Args a, Site at) { return write(ApmLogger::DEBUG, RecordStyle::kFormat, a, at); }
Value VerboseOps::DebugS(Args a, Site at) { return write(ApmLogger::DEBUG, RecordStyle::kTemplate, a, at); }

void ApmLog::load() {
  logger_ = use<LoggerHub>().new_logger();
  // Kept as a pointer so that the start-up check in plain needs no module lookup on each call.
  global_ = &use<ApmGlobal>();
  verbose_ = logger_->verbose();
}

void ApmLog::init() {
  // The callback captures this module, so it must not be called after the module is gone.
  use<Configurator>().set_update_callback(
      CATEGORY_LOG, [this](std::string_view key, const Value& value) { on_update(key, value); });
}

void ApmLog::on_update(std::string_view key, const Value& value) {
  // An update of the wrong type is ignored and the current setting stays. The level test also
  // comes before the dereference of integer(), which needs a value.
  if (key == "level" && is_log_level(value))
    return logger_->set_log_level(static_cast<int>(*value.integer()));
  if (key == "disable_debug_stack" && value.is_bool()) use<ApmGlobal>().set_disable_debug_stack(value);
}

Value ApmLog::guarded(const std::function<Values(ApmLogger&)>& operation) {
  Value first;
  // The logger may outlive a reset of the front while it runs.
  const std::shared_ptr<ApmLogger> logger = logger_;
  // The result is assigned only once the operation has returned, so a throw leaves it nil.
  // Capturing by reference works because guard finishes with the lambda before this method
  // returns.
  use<Apm>().guard([&] { first = operation(*logger).first(); });
  return first;
}

// Reached from plain once the level and start-up checks have passed, which keeps the cost of the
// guard away from dropped calls.
Value ApmLog::open(int level, RecordStyle style, Args args, CallSite site) {
  return guarded([&](ApmLogger& logger) { return logger.write(level, style, args, site); });
}

Value ApmLog::Assert(Args args, Site at) {
  return guarded([&](ApmLogger& logger) { return logger.Assert(args, at); });
}

Value ApmLog::SError(const Value& message, const Value& level, Site at) {
  // The lambda promises Values but has no return statement, so it relies on SError leaving by an
  // exception. The guard takes that exception, and the caller gets nil.
  return guarded([&](ApmLogger& logger) -> Values { logger.SError(message, level, at); });
}

void ApmLog::config(const Value& fields) {
  logger_->config(fields);
  // Without this refresh V, V_at and the exported "V." functions would go on using the old limit.
  // If config throws, the old limit stays.
  verbose_ = logger_->verbose();
}

std::shared_ptr<LogBucket> ApmLog::set_bucket(std::shared_ptr<LogBucket> bucket) {
  return use<LoggerHub>().set_bucket(std::move(bucket));
}

std::shared_ptr<LogBucket> ApmLog::get_bucket() { return use<LoggerHub>().get_bucket(); }

VerboseOps ApmLog::V_at(const Value& n) {
  const std::optional<int64_t> index = n.is_number() ? n.integer() : std::nullopt;
  // Accepts 1 to 15; 0, 16 and a value that is not a number throw, and outside guarded, so the
  // caller sees it. The name is qualified because the member function Error hides the class here.
  if (!index || *index < 1 || *index > kMaxVerbose) throw vuvodez::Error(to_text(n));
  // With verbose_ at 3, index 3 gives operations that write and index 4 gives operations that do
  // nothing. A valid index above the limit is no error.
  return VerboseOps(*this, *index <= verbose_);
}

void ApmLog::describe(Exports& exports) {
  for (const Operation& operation : kOperations) {
    exports.function(operation.name, [this, &operation](Args args) {
      return plain(operation.level, operation.style, args, std::nullopt);
    });
  }
  // Builds the three manual functions, whose level, location and time come from the caller. They
  // go straight to guarded, without the start-up check that plain makes.
  const auto manual = [this](RecordStyle style) {
    return [this, style](const Value& level, const Value& location, const Value& time, Args args) {
      return guarded([&](ApmLogger& logger) -> Values {
        // This test comes before the validity check, so with log level 4 a level of 99 is dropped
        // silently. A refused level that is not above the log level throws inside the guard and
        // goes to the error handler.
        if (level.is_number() && level.number_or(0) > logger.log_level()) return {};
        if (!is_log_level(level)) throw vuvodez::Error(concat("log level not found:", to_text(level)));
        return logger.write(static_cast<int>(*level.integer()), style, args, std::nullopt, location, time);
      });
    };
  };
  exports.function("ManualLog", manual(RecordStyle::kPlain));
  exports.function("ManualLogf", manual(RecordStyle::kFormat));
  exports.function("ManualLogS", manual(RecordStyle::kTemplate));
  exports.function("Assert", [this](Args args) {
    return guarded([&](ApmLogger& logger) { return logger.Assert(args, std::nullopt); });
  });
  exports.function("SError", [this](const Value& message, const Value& level) {
    // A missing level becomes 1, the same default as the native SError.
    guarded([&](ApmLogger& logger) -> Values { logger.SError(message, level.or_if_nil(1), std::nullopt); });
  });
  exports.function("xpcall_msgh", [this](const Value& message) {
    return guarded([&](ApmLogger& logger) { return logger.xpcall_msgh(message); });
  });
  exports.function("tag", [this](const Value& key, const Value& value) {
    guarded([&](ApmLogger& logger) -> Values {
      // The key is turned into text here and in untag, so the number 7 and the string "7" name the
      // same tag.
      logger.tag(to_text(key), value);
      return {};
    });
  });
  exports.function("untag", [this](const Value& key) {
    guarded([&](ApmLogger& logger) -> Values {
      logger.untag(to_text(key));
      return {};
    });
  });
  exports.function("get_tag",
                   [this] { return guarded([](ApmLogger& logger) { return Values{logger.get_tag()}; }); });
  exports.function("add_pcall", [this](const Value& runner, const Value& level) {
    guarded([&](ApmLogger& logger) -> Values {
      logger.add_pcall(runner, level);
      return {};
    });
  });
  exports.function("stats", [this] { return use<LoggerHub>().stats(); });
  exports.function("config", &ApmLog::config);
  exports.function("set_module", [this](std::optional<std::string> name) { set_module(std::move(name)); });
  exports.function("set_log_level", &ApmLog::set_log_level);
  exports.function("init", &ApmLog::init);
  exports.function("V", &ApmLog::V);
  // Registers 15 times 9, or 135, functions, from "V.1.Warning" to "V.15.DebugS". They read
  // verbose_ at each call, so unlike a kept VerboseOps they follow a later config.
  for (int n = 1; n <= kMaxVerbose; ++n) {
    for (std::string_view name : kVerboseNames) {
      const Operation& operation = operation_named(name);
      exports.function(concat("V.", n, ".", name), [this, n, &operation](Args args) {
        return n <= verbose_ ? plain(operation.level, operation.style, args, std::nullopt) : Value();
      });
    }
  }
  exports.constant("DEBUG", ApmLogger::DEBUG);
  exports.constant("INFO", ApmLogger::INFO);
  exports.constant("WARNING", ApmLogger::WARNING);
  exports.constant("ERROR", ApmLogger::ERROR);
  exports.constant("CRITICAL", ApmLogger::CRITICAL);
  // Reads the logger's own value, while the verbose checks use the copy in verbose_; the two agree
  // as long as changes go through config of this front.
  exports.variable("verbose", [this] { return logger_->verbose(); });
  exports.variable("log_level", [this] { return logger_->log_level(); });
}

}  // namespace vuvodez
