#include "vuvodez/apm/log/bucket/buckets.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/common/vuvodez_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kCloudTag = "apm_bucket_cloud";
constexpr std::string_view kPureLog = "pure_log";
constexpr std::string_view kCloudScene = "cloud_log";
constexpr int64_t kSequenceEnd = 1000000;
constexpr std::string_view kRotationTag = "apm_bucket_file";

bool has_values(const LogRecord& record) { return record.values && !record.values->empty(); }

std::string event_name(const LogRecord& record) {
  return has_values(record) ? to_text(record.msg) : std::string(kPureLog);
}

std::string level_name(int level) {
  const std::optional<std::string_view> name = level_short_name(level);
  return name ? std::string(*name) : to_text(level);
}

bool exists(const std::string& path) { return static_cast<bool>(FileStream(path, FileStream::Mode::kRead)); }

}  // namespace

Value ConsoleBucket::put(std::string_view catalog, LogRecord& record) {
  const std::string text = formatter_(catalog, record);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  sdk_.use<Log>().debug("apm_console_log", text);
  return true;
}

void CloudBucket::set_up(LogFormatter formatter) {
  if (!limiter_) {
    Configurator& config = sdk_.use<Configurator>();
    RateLimit::Made made = sdk_.use<RateLimit>().new_limiter(
        config.get(CATEGORY_LOG, "rate_limit", 10), config.get(CATEGORY_LOG, "burst", 100), kCloudScene);
    if (const std::string* error = std::get_if<std::string>(&made)) {
      sdk_.use<Log>().error(kCloudTag, "new limiter err:", *error);
    } else {
      limiter_ = std::move(std::get<std::unique_ptr<TokenBucket>>(made));
      sdk_.use<Log>().debug(kCloudTag, "new limiter succ");
    }
  }
  formatter_ = std::move(formatter);
}

std::string CloudBucket::next_order_text(int64_t ti) {
  if (++sequence_ >= kSequenceEnd) sequence_ = 1;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(sequence_));
  return concat(ti, digits);
}

Value CloudBucket::put(std::string_view catalog, LogRecord& record) {
  Configurator& config = sdk_.use<Configurator>();
  Log& log = sdk_.use<Log>();
  if (!config.is_log_enabled()) return {};
  if (limiter_ && !sdk_.use<RateLimit>().allow(*limiter_)) {
    log.debug(kCloudTag, "cloud log put is rejected by ratelimiter");
    return {};
  }
  std::string name = event_name(record);
  if (config.is_in_log_blacklist(name)) return {};
  std::string message = formatter_(catalog, record);
  if (message.size() > kMaxMessage) message.resize(kMaxMessage);
  // Each entry keeps its own tags: the queue outlives the record.
  Value tags = deep_copy(record.tags);
  if (sdk_.use<ApmHostUtils>().has_upgrade_log_file_native() &&
      config.should_send_log_to_cloud_through_file()) {
    const int64_t ti = static_cast<int64_t>(std::floor(record.timestamp * 1000));
    log.write_record(LogLevel::kPassThrough, map({{"e", name},
                                                  {"m", message},
                                                  {"ln", record.line ? Value(*record.line) : Value()},
                                                  {"ti", ti},
                                                  {"tn", next_order_text(ti)},
                                                  {"mo", record.module},
                                                  {"tags", tags},
                                                  {"args", record.args},
                                                  {"lv", level_name(record.level)}}));
    return true;
  }
  sdk_.use<ApmStore>().submit_log(
      CloudLogEntry{std::move(name), std::move(message), record.line,
                    sdk_.use<ApmLogFormatter>().format_time(record.timestamp), record.module, std::move(tags),
                    record.values ? record.args : Value(), level_name(record.level)});
  return true;
}

BufferBucket::BufferBucket(const Value& params, LogFormatter formatter, std::shared_ptr<LogBucket> target)
    : formatter_(std::move(formatter)), target_(std::move(target)) {
  capacity_ = params["capacity"].integer_or(clamp_to<int64_t>(params["capacity"].number_or(1)));
  flush_level_ = clamp_to<int>(params["flush_level"].number_or(3));
}

Value BufferBucket::put(std::string_view catalog, LogRecord& record) {
  std::string text = formatter_(catalog, record);
  LogRecord copy = record;
  copy.tags = deep_copy(record.tags);
  copy.args = deep_copy(record.args);
  const int level = record.level;
  queue_.enqueue({std::move(text), std::string(catalog), std::move(copy)});
  if (level > flush_level_ && queue_.qsize() < capacity_) return {};
  flush();
  return true;
}

void BufferBucket::flush() {
  while (std::optional<Entry> entry = queue_.dequeue()) {
    if (target_) target_->put(entry->catalog, entry->record);
  }
}

std::string replace_date_flags(std::string_view pattern, int64_t unix_seconds) {
  const apm_time::Date d = apm_time::localdate(unix_seconds);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '$' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    const char flag = pattern[++i];
    char text[24];
    const auto two = [&](int64_t value) {
      std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
      out += text;
    };
    switch (flag) {
      case 'Y':
        std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(d.year));
        out += text;
        break;
      case 'm':
        two(d.month);
        break;
      case 'd':
        two(d.day);
        break;
      case 'H':
        two(d.hour);
        break;
      case 'M':
        two(d.min);
        break;
      case 'S':
        two(d.sec);
        break;
      default:
        throw Error(concat("invalid file flag: $", flag));
    }
  }
  return out;
}

std::pair<int, int> parse_level_range(std::string_view range) {
  const size_t dash = range.find('-');
  const std::string_view first = range.substr(0, dash);
  const std::string_view second =
      dash == std::string_view::npos ? std::string_view() : range.substr(dash + 1);
  const auto level = [](std::string_view name, int fallback) {
    if (name.empty()) return fallback;
    for (char c : name) {
      if (!is_alpha(c)) throw Error("invalid log level setting");
    }
    const std::optional<int> number = level_of_name(name, true);
    if (!number) throw Error("invalid log level setting");
    return *number;
  };
  const int least = level(first, 5);
  const int most = level(second, 1);
  if (most > least) throw Error("invalid log level setting");
  return {most, least};
}

double parse_size_limit(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == 0) throw Error("invalid format");
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  const double number = parse_number(text.substr(0, i)).number_or(0);
  int power = 0;
  static constexpr std::string_view kUnits = "kmgtp";
  if (i < text.size()) {
    const size_t unit = kUnits.find(static_cast<char>(to_lower(text.substr(i, 1))[0]));
    if (unit != std::string_view::npos) {
      power = static_cast<int>(unit) + 1;
      ++i;
    }
  }
  if (i < text.size() && (text[i] == 'b' || text[i] == 'B')) ++i;
  if (i != text.size()) throw Error("invalid format");
  return number * std::pow(2.0, 10 * power);
}

FileBucket::FileBucket(Sdk& sdk, const Value& pattern, const Value& params, LogFormatter formatter,
                       bool confined)
    : sdk_(sdk), formatter_(std::move(formatter)) {
  if (!pattern.is_text() || pattern.text().empty()) throw Error("please specify a file pattern");
  const int64_t now = sdk.wall_time();
  path_ = replace_date_flags(pattern.text(), now);
  suffix_ = to_text(params["suffix"].or_if_nil("$Y$m$d-$H"));
  replace_date_flags(suffix_, now);
  if (confined && (!Path::stays_inside(path_) || suffix_.find_first_of("/\\") != std::string::npos)) {
    throw Error("the log file must stay inside the working directory");
  }
  if (params["level"].is_text()) levels_ = parse_level_range(params["level"].text());
  const Value split = params["split"];
  if (split == "line") {
    split_ = Split::kLine;
    maxline_ = params["maxline"].integer_or(clamp_to<int64_t>(params["maxline"].number_or(1000000)));
  } else if (split == "hour") {
    split_ = Split::kHour;
    last_hour_ = now / 3600;
  } else if (split == "size") {
    split_ = Split::kSize;
    size_limit_ = parse_size_limit(to_text(params["maxsize"].or_if_nil("100M")));
  }
  open();
  if (split_ != Split::kNone && file_size_ > 0) rotate();
}

FileBucket::~FileBucket() = default;

void FileBucket::open() {
  if (try_open(path_)) return;
  throw Error(FileStream(path_, FileStream::Mode::kAppend).error());
}

bool FileBucket::should_rotate(size_t bytes) {
  switch (split_) {
    case Split::kNone:
      return false;
    case Split::kLine:
      if (++lines_ <= maxline_) return false;
      lines_ = 0;
      return true;
    case Split::kHour: {
      const int64_t hour = sdk_.wall_time() / 3600;
      if (hour <= last_hour_) return false;
      last_hour_ = hour;
      return true;
    }
    case Split::kSize: {
      const double d = static_cast<double>(bytes) + 1;
      const double t = running_size_ + d;
      if (t > d && t > size_limit_) {
        running_size_ = d;
        return true;
      }
      running_size_ = t;
      return false;
    }
  }
  return false;
}

void FileBucket::rotate() {
  const std::string suffix = replace_date_flags(suffix_, sdk_.wall_time());
  std::string target;
  do {
    target = concat(path_, ".", suffix, ".", ++rotations_);
  } while (exists(target));
  file_->close();
  file_.reset();
  open_after_move(target);
  if (file_ && split_ == Split::kSize) running_size_ += static_cast<double>(file_size_);
}

// The bucket goes on in a file that it could open: a new one at the path, or the old one where the move or
// the new file failed.
void FileBucket::open_after_move(const std::string& target) {
  Log& log = sdk_.use<Log>();
  if (!sdk_.use<StorageGuard>().may_remove(path_, kRotationTag)) {
    log.warn(kRotationTag, "the log ", path_, " is kept where it is");
  } else if (const std::optional<std::string> error = FileStream::rename(path_, target)) {
    log.warn(kRotationTag, "cannot move ", path_, " aside to ", target, ": ", *error);
  } else if (try_open(path_)) {
    return;
  } else {
    log.warn(kRotationTag, "cannot open ", path_, " again, its lines go on in the file moved aside");
    if (FileStream::rename(target, path_)) return reopen_or_close(target);
  }
  reopen_or_close(path_);
}

bool FileBucket::try_open(const std::string& path) {
  auto file = std::make_unique<FileStream>(path, FileStream::Mode::kAppend);
  if (!*file) return false;
  file_size_ = std::max<int64_t>(0, file->size());
  file_ = std::move(file);
  return true;
}

void FileBucket::reopen_or_close(const std::string& path) {
  if (!try_open(path))
    sdk_.use<Log>().error(kRotationTag, "cannot open ", path, ", the log takes no more lines");
}

Value FileBucket::put(std::string_view catalog, LogRecord& record) {
  if (!file_) throw Error("the log file is closed");
  if (levels_ && (record.level < levels_->first || record.level > levels_->second)) return false;
  const std::string text = formatter_(catalog, record);
  if (should_rotate(text.size())) rotate();
  if (!file_) return false;
  // Line by line, so that every line reaches the file when it is written.
  file_->write(concat(text, "\n"));
  file_->flush();
  return true;
}

void FileBucket::close() {
  if (file_) file_->close();
  file_.reset();
}

}  // namespace vuvodez
