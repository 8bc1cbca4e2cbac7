// The package's own bucket kinds: console, cloud, buffer and file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vuvodez/apm/common/container/queue.h"
#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/apm/log/formatter.h"
#include "vuvodez/apm/log/record.h"
#include "vuvodez/platform/file_stream.h"

namespace vuvodez {

class Sdk;

// Standard error, the developer's channel (standard output may be a program's own), and the SDK log front at
// debug level.
class ConsoleBucket final : public LogBucket {
 public:
  explicit ConsoleBucket(Sdk& sdk) : sdk_(sdk) {}
  void set_formatter(LogFormatter formatter) { formatter_ = std::move(formatter); }
  Value put(std::string_view catalog, LogRecord& record) override;

 private:
  Sdk& sdk_;
  LogFormatter formatter_;
};

// The package's store, or the host's log files when the host writes structured logs; limited by a token
// bucket and the log category's switch and black list.
class CloudBucket final : public LogBucket {
 public:
  static constexpr size_t kMaxMessage = 8192;

  explicit CloudBucket(Sdk& sdk) : sdk_(sdk) {}
  // Makes the limiter once, from the log category's rate and burst at that time.
  void set_up(LogFormatter formatter);
  Value put(std::string_view catalog, LogRecord& record) override;

 private:
  std::string next_order_text(int64_t ti);

  Sdk& sdk_;
  LogFormatter formatter_;
  std::unique_ptr<TokenBucket> limiter_;
  int64_t sequence_ = 0;
};

// Queues formatted records and hands them on to its target in order.
class BufferBucket final : public LogBucket {
 public:
  BufferBucket(const Value& params, LogFormatter formatter, std::shared_ptr<LogBucket> target);
  Value put(std::string_view catalog, LogRecord& record) override;
  void flush();
  void set_target(std::shared_ptr<LogBucket> target) { target_ = std::move(target); }

 private:
  struct Entry {
    std::string text;
    std::string catalog;
    LogRecord record;
  };

  Fifo<Entry> queue_;
  int64_t capacity_ = 1;
  int flush_level_ = 3;
  LogFormatter formatter_;
  std::shared_ptr<LogBucket> target_;
};

// Appends to a local file and rotates it by lines, hours or size.
class FileBucket final : public LogBucket {
 public:
  // An Error for an empty pattern, a bad date flag, level range or size limit, or a file that cannot open.
  FileBucket(Sdk& sdk, const Value& pattern, const Value& params, LogFormatter formatter, bool confined);
  ~FileBucket() override;
  Value put(std::string_view catalog, LogRecord& record) override;
  void close() override;
  // "file+" and the path.
  std::string text() const { return "file+" + path_; }

 private:
  enum class Split { kNone, kLine, kHour, kSize };

  // Opens the path or throws; `try_open` says whether it could.
  void open();
  bool try_open(const std::string& path);
  // Opens the path, or leaves the bucket closed and says so.
  void reopen_or_close(const std::string& path);
  bool should_rotate(size_t bytes);
  void rotate();
  void open_after_move(const std::string& target);

  Sdk& sdk_;
  std::string path_;
  std::string suffix_;
  LogFormatter formatter_;
  std::optional<std::pair<int, int>> levels_;  // Most and least severe level written.
  Split split_ = Split::kNone;
  int64_t rotations_ = 0;
  int64_t maxline_ = 1000000;
  int64_t lines_ = 0;
  int64_t last_hour_ = 0;
  double size_limit_ = 0;
  double running_size_ = 0;
  std::unique_ptr<FileStream> file_;
  int64_t file_size_ = 0;
};

// The pattern with "$Y", "$m", "$d", "$H", "$M" and "$S" of the moment in UTC+8; an Error for another flag.
std::string replace_date_flags(std::string_view pattern, int64_t unix_seconds);
// "info-error" as the most and least severe level numbers (2, 4); an Error for a bad range.
std::pair<int, int> parse_level_range(std::string_view range);
// "100M", "1.5K", "1KB", "10" as bytes; an Error "invalid format" otherwise.
double parse_size_limit(std::string_view text);

}  // namespace vuvodez
