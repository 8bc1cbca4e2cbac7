#include "vuvodez/apm/log/logger.h"

#include <cmath>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/string_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/log/bucket/registry.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

constexpr size_t kMaxLocation = 256;
constexpr double kLatestTime = 1e15;
constexpr std::string_view kBucketNames[] = {"console", "file", "cloud"};

using LoggerError = vuvodez::Error;

int checked_level(const Value& level) {
  if (!is_log_level(level)) throw LoggerError(concat("log level not found:", to_text(level)));
  return static_cast<int>(*level.integer());
}

// The message of an error and the traceback that it may already carry.
std::pair<std::string, std::string> split_traceback(std::string text, std::string traceback) {
  constexpr std::string_view kMark = "stack traceback:\n";
  const size_t mark = text.find(kMark);
  if (mark == std::string::npos) return {std::move(text), std::move(traceback)};
  std::string_view head = std::string_view(text).substr(0, mark);
  if (head.ends_with('\n')) head.remove_suffix(1);
  if (head.find('\n') != std::string_view::npos) return {std::move(text), std::move(traceback)};
  return {std::string(head), concat(text.substr(mark), "\n", traceback)};
}

}  // namespace

std::string site_text(const SourceSite& site) { return concat(site.file, ":", site.line); }

LoggerHub::~LoggerHub() = default;

std::shared_ptr<ApmLogger> LoggerHub::new_logger(std::optional<std::string> module_name) {
  const Value level = use<Configurator>().get(CATEGORY_LOG, "level");
  const int number = level.is_number() ? clamp_to<int>(level.number_or(ApmLogger::ERROR)) : ApmLogger::ERROR;
  return std::make_shared<ApmLogger>(*this, std::move(module_name), number);
}

Value LoggerHub::stats() const {
  const Value levels = map();
  for (int level = 1; level <= 5; ++level) levels.put(level, counts_[level - 1]);
  return map({{"level", levels}, {"traceback_cnt", traceback_cnt_}});
}

std::shared_ptr<LogBucket> LoggerHub::get_bucket() {
  if (!preferred_)
    preferred_ = use<BucketRegistry>().new_bucket("cloud", map({{"format", "text"}, {"color", false}}));
  return preferred_;
}

std::shared_ptr<LogBucket> LoggerHub::set_bucket(std::shared_ptr<LogBucket> bucket) {
  std::shared_ptr<LogBucket> previous = get_bucket();
  preferred_ = std::move(bucket);
  return previous;
}

std::vector<std::shared_ptr<LogBucket>> LoggerHub::build_buckets() {
  Configurator& config = use<Configurator>();
  const Value setting = config.get_log_bucket();
  const Value conf = config.get_log_bucket_conf();
  std::vector<std::shared_ptr<LogBucket>> made;
  try {
    for (const std::string& name : split_fields(to_text(setting), "|")) {
      if (std::find(std::begin(kBucketNames), std::end(kBucketNames), name) == std::end(kBucketNames))
        continue;
      const Value params = conf[name];
      made.push_back(use<BucketRegistry>().new_bucket(name, params.is_table() ? params : Value(), true));
    }
  } catch (...) {
    buckets_ = std::move(made);
    throw;
  }
  return made;
}

void LoggerHub::deliver(LogRecord& record) {
  if (buckets_.empty()) buckets_ = build_buckets();
  if (buckets_.empty()) {
    if (!fallback_) fallback_ = use<BucketRegistry>().get_default();
    fallback_->put(kLogCatalog, record);
    return;
  }
  // A bucket or callback may log in turn; the list it walks stays as it was.
  const std::vector<std::shared_ptr<LogBucket>> buckets = buckets_;
  for (const std::shared_ptr<LogBucket>& bucket : buckets) bucket->put(kLogCatalog, record);
}

void LoggerHub::describe(Exports& exports) {
  exports.function("stats", &LoggerHub::stats);
  exports.constant("DEBUG", ApmLogger::DEBUG);
  exports.constant("INFO", ApmLogger::INFO);
  exports.constant("WARNING", ApmLogger::WARNING);
  exports.constant("ERROR", ApmLogger::ERROR);
  exports.constant("CRITICAL", ApmLogger::CRITICAL);
}

PcallScope::PcallScope(LoggerHub& hub, const Callback& runner) : hub_(hub) {
  hub_.running_pcalls_.push_back(Value(runner).identity());
}

PcallScope::~PcallScope() { hub_.running_pcalls_.pop_back(); }

ApmLogger::ApmLogger(LoggerHub& hub, std::optional<std::string> module_name, int level)
    : hub_(hub), module_name_(std::move(module_name)), log_level_(level) {}

Values ApmLogger::ManualLog(const Value& level, const Value& location, const Value& time, Args args,
                            Site at) {
  if (level.is_number() && level.number_or(0) > log_level_) return {};
  return write(checked_level(level), RecordStyle::kPlain, args, at, location.or_if_nil(""), time);
}

Values ApmLogger::ManualLogf(const Value& level, const Value& location, const Value& time, Args args,
                             Site at) {
  if (level.is_number() && level.number_or(0) > log_level_) return {};
  return write(checked_level(level), RecordStyle::kFormat, args, at, location.or_if_nil(""), time);
}

Values ApmLogger::ManualLogS(const Value& level, const Value& location, const Value& time, Args args,
                             Site at) {
  if (level.is_number() && level.number_or(0) > log_level_) return {};
  return write(checked_level(level), RecordStyle::kTemplate, args, at, location.or_if_nil(""), time);
}

bool ApmLogger::texts_first(int level) const {
  return mode_ == Mode::kStrict || (mode_ == Mode::kProduct && level <= WARNING);
}

std::string ApmLogger::value_text(const Value& value, int level) const {
  if (value.is_table() && texts_first(level)) return table_dump(value, hub_.text_hook());
  return plain_text(value, hub_.text_hook());
}

Value ApmLogger::record_tags() const {
  if (static_tags_.is_nil() && dynamic_tags_.is_nil()) return {};
  Value tags = map();
  for (const auto& [key, value] : static_tags_.entries()) tags.put(key, value);
  for (const auto& [key, function] : dynamic_tags_.entries()) {
    const Value result = function.callback()().first();
    tags.put(key, result.truthy() ? Value(plain_text(result, hub_.text_hook())) : Value());
  }
  return tags;
}

Values ApmLogger::write(int level, RecordStyle style, Args args, CallSite site, const Value& location,
                        const Value& time) {
  if (level > log_level_) return {};
  Sdk& sdk = hub_.sdk();
  if (!sdk.use<ApmGlobal>().is_dorix_sdk_initialized()) return {};
  if (level >= 1 && level <= 5) ++hub_.counts_[level - 1];
  LogRecord record;
  record.level = level;
  // A given time must be a date the calendar can write; any other is now.
  const double given = time.number_or(NAN);
  record.timestamp = std::isfinite(given) && std::fabs(given) <= kLatestTime
                         ? given
                         : static_cast<double>(sdk.use<ApmTime>().now());
  if (log_src_) {
    if (location.is_text() && !location.text().empty()) {
      record.line = location.text();
    } else if (site && sdk.use<Configurator>().should_collect_line_info()) {
      record.line = site_text(*site);
    }
    if (record.line && record.line->size() > kMaxLocation) record.line->resize(kMaxLocation);
  }
  if (module_name_) {
    record.module = *module_name_;
  } else if (sdk.host().has(host_names::kServiceName)) {
    record.module = to_text(sdk.host().call(host_names::kServiceName).first());
  } else {
    record.module = "app";
  }
  record.tags = record_tags();
  switch (style) {
    case RecordStyle::kPlain: {
      std::string text;
      for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ' ';
        if (args[i].is_text()) {
          text += args[i].view();
        } else {
          text += value_text(args[i], level);
        }
      }
      record.msg = std::move(text);
      break;
    }
    case RecordStyle::kFormat: {
      const bool as_texts = texts_first(level);
      // A text is its own text form; the few values of a call stay off the heap.
      Values rest;
      for (size_t i = 1; i < args.size(); ++i) {
        rest.push(as_texts && !args[i].is_text() ? Value(value_text(args[i], level)) : args[i]);
      }
      record.msg =
          args[0].is_text() ? format_strict(args[0].view(), rest) : format_strict(to_text(args[0]), rest);
      break;
    }
    case RecordStyle::kTemplate: {
      record.msg = to_text(args[0]);
      std::vector<std::string> values;
      for (size_t i = 1; i < args.size(); ++i) values.push_back(value_text(args[i], level));
      record.values = std::move(values);
      break;
    }
  }
  hub_.deliver(record);
  if (callback_ && level <= callback_level_) return callback_("log", record.to_value());
  return {};
}

void ApmLogger::tag(std::string_view key, const Value& value) {
  if (value.is_callback()) {
    if (dynamic_tags_.is_nil()) dynamic_tags_ = map();
    dynamic_tags_.set(key, value);
    return;
  }
  if (static_tags_.is_nil()) static_tags_ = map();
  static_tags_.set(key, plain_text(value, hub_.text_hook()));
}

void ApmLogger::untag(std::string_view key) {
  for (Value* set : {&static_tags_, &dynamic_tags_}) {
    if (set->is_nil()) continue;
    set->set(key, {});
    if (set->empty()) *set = {};
  }
}

Value ApmLogger::get_tag() const { return record_tags(); }

void ApmLogger::config(const Value& fields) {
  if (!fields.is_table()) throw LoggerError("type mismatch for field: ");
  for (const Value::Entry& entry : fields.entries()) {
    const std::string key = to_text(entry.key);
    const Value& value = entry.value;
    const auto mismatch = [&] { return LoggerError(concat("type mismatch for field: ", key)); };
    const auto flag = [&](std::optional<bool>& target) {
      if (!value.is_bool()) throw mismatch();
      target = value.is_true();
    };
    const auto level_name = [&] {
      if (!value.is_text()) throw mismatch();
      const std::optional<int> number = level_of_name(value.text());
      if (!number) throw LoggerError(value.text());
      return *number;
    };
    if (key == "product") {
      flag(product_);
    } else if (key == "use_simple_serialize") {
      flag(use_simple_serialize_);
    } else if (key == "log_table") {
      flag(log_table_);
    } else if (key == "log_src") {
      if (!value.is_bool()) throw mismatch();
      log_src_ = value.is_true();
    } else if (key == "name") {
      if (!value.is_text()) throw mismatch();
      module_name_ = value.text();
    } else if (key == "level") {
      log_level_ = level_name();
    } else if (key == "callback_level") {
      callback_level_ = level_name();
    } else if (key == "verbose") {
      if (!value.is_number()) throw mismatch();
      const std::optional<int64_t> number = value.integer();
      if (!number || *number < 0 || *number > 15) throw LoggerError(to_text(value));
      verbose_ = static_cast<int>(*number);
    } else if (key == "stack_level") {
      if (!value.is_number()) throw mismatch();
      stack_level_ = value.number_or(1);
    } else if (key == "callback") {
      if (!value.is_callback()) throw mismatch();
      callback_ = value.callback();
    } else {
      throw LoggerError(key);
    }
  }
  choose_mode();
}

void ApmLogger::choose_mode() {
  if (use_simple_serialize_.value_or(false)) {
    mode_ = Mode::kSimple;
  } else if (!product_.value_or(false) || log_table_.value_or(false)) {
    mode_ = Mode::kStrict;
  } else {
    mode_ = Mode::kProduct;
  }
}

void ApmLogger::add_pcall(const Value& runner, const Value& level) {
  if (!runner.is_callback()) throw LoggerError(to_text(runner));
  pcalls_[runner.identity()] = {runner.callback(), checked_level(level)};
}

int ApmLogger::traceback_level() const {
  for (auto running = hub_.running_pcalls_.rbegin(); running != hub_.running_pcalls_.rend(); ++running) {
    if (const auto found = pcalls_.find(*running); found != pcalls_.end()) return found->second.second;
  }
  return CRITICAL;
}

Values ApmLogger::traceback(std::string_view kind, const Value& error, CallSite site, int level) {
  const std::string message =
      replace_all(replace_all(plain_text(error, hub_.text_hook()), "{", "{{"), "}", "}}");
  const std::string stack = concat("stack traceback:\n", site ? site_text(*site) : std::string("?"));
  const auto [text, trace] = split_traceback(message, stack);
  const std::string tpl = concat("<", kind, "> ", text, " {traceback}");
  const Value args[] = {tpl, trace};
  return write(level, RecordStyle::kTemplate, Args(args, 2), site);
}

Values ApmLogger::Assert(Args args, CallSite at) {
  if (args[0].truthy()) return Values(args);
  const Value message = args[1].truthy() ? args[1] : Value("assertion failed!");
  ++hub_.traceback_cnt_;
  traceback("assert", message, at, traceback_level());
  const std::string text = plain_text(message, hub_.text_hook());
  throw LoggerError(at ? concat(site_text(*at), ": ", text) : text);
}

void ApmLogger::SError(const Value& message, const Value& level, CallSite at) {
  ++hub_.traceback_cnt_;
  traceback("error", message, at, traceback_level());
  const std::string text = plain_text(message, hub_.text_hook());
  if (!at || (level.is_number() && level.number_or(1) <= 0)) throw LoggerError(text);
  throw LoggerError(concat(site_text(*at), ": ", text));
}

Values ApmLogger::xpcall_msgh(const Value& message) {
  return traceback("error", message, std::nullopt, CRITICAL);
}

}  // namespace vuvodez
