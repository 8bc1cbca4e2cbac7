/*
 * Gathers the SDK's structured log lines in memory and appends them to numbered files, on Android
 * and iOS. A listener on LogService fills buffer_, and flush empties it into the file that
 * current_name picks. scroll closes off that file by forgetting its name, so that the next use
 * picks a new one. The commands of both systems lead to the same few methods and differ only in
 * how they reply.
 */
#include "sandbox/host/log_file_service.h"

#include <ctime>
#include <utility>

#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/log_service.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

// The date is that of the local time zone. strftime returns the number of characters written,
// which becomes the string's length.
std::string local_date(Seconds wall_time) {
  const auto time = static_cast<std::time_t>(wall_time.count());
  std::tm local{};
  char date[32];
  return {date, std::strftime(date, sizeof date, "%F", localtime_r(&time, &local))};
}

}  // namespace

void LogFileService::install() {
  if (host_.os() == Os::kWindows) return;
  LogService& logger = host_.service<LogService>();
  logger.on_line([this, &logger](const LogService::Line& line) {
    // The setting is read for each line, so switching it takes effect from the next line on.
    if (!line.structured || !logger.config()["is_save"].truthy()) return;
    buffer_ += concat(line.level, ' ', line.tag, ' ', line.text, line.record, '\n');
    // Checked after the line is added, so the buffer can exceed the limit by part of a line, but a
    // line is never split between two flushes.
    if (buffer_.size() >= kBufferSize) flush();
  });
  host_.os() == Os::kAndroid ? install_android() : install_ios();
}

// A new run of the app begins a new file; lines still buffered go to the old one.
void LogFileService::on_restart() { scroll(); }

void LogFileService::install_android() {
  host_.sync_command("IS_VUVODEZ_DEBUGABLE", [this](const Command&) { return is_debugable; });
  host_.sync_command("FLUSH_LOG", [this](const Command&) {
    flush();
    return map();
  });
  host_.sync_command("SCROLL_LOG_FILE", [this](const Command&) {
    scroll();
    return map();
  });
  host_.async_command("GET_LOG_FILES",
                      [this](const Command& command, Reply reply) { reply.json(listing(command.params)); });
  host_.async_command("GET_CURRENT_LOG_FILE",
                      [this](const Command&, Reply reply) { reply.json(info_of(current_name())); });
}

void LogFileService::install_ios() {
  host_.sync_function("flush_log", [this] { flush(); });
  host_.sync_function("scroll_log_file", [this](std::string_view /*name*/) { scroll(); });
  host_.async_function("get_log_file_infos", [this](Reply reply, std::string_view params) {
    reply.values({json::encode(listing(json::decode(params)))});
  });
  host_.async_function("get_current_log_file", [this](Reply reply, std::string_view /*params*/) {
    reply.values({json::encode(info_of(current_name()))});
  });
}

std::string LogFileService::path_of(std::string_view name) const {
  return concat(host_.service<FileService>().files_dir(), "/mivosdklogv1/", name);
}

const std::string& LogFileService::current_name() {
  // Numbers whose file exists are passed over: with 1 and 2 on disk, the loop goes on to 3. The
  // name then stays until scroll, even past midnight, and its file appears only with the first
  // flush.
  while (current_.empty()) {
    std::string name = concat(local_date(host_.wall_time()), '_', ++files_begun_, ".log");
    if (!disk::exists(path_of(name))) current_ = std::move(name);
  }
  return current_;
}

void LogFileService::flush() {
  // An empty buffer picks no name and so creates no file.
  if (!buffer_.empty()) disk::write(path_of(current_name()), std::exchange(buffer_, {}), /*append=*/true);
}

void LogFileService::scroll() {
  // Must come before the name is cleared, or the buffered lines would land in the next file.
  flush();
  current_.clear();
}

Value LogFileService::info_of(const std::string& name) const {
  // The size is what is on disk: lines still buffered are not counted, and a file not yet written
  // gives 0.
  return map(
      {{"file_name", name}, {"file_path", path_of(name)}, {"sizes", disk::size(path_of(name)).value_or(0)}});
}

Value LogFileService::listing(const Value& params) {
  // Flushed first so that the sizes listed include the latest lines.
  flush();
  const Value files = list();
  for (const Value& entry : disk::listing(path_of(""), /*recursive=*/false).items()) {
    const std::string name = entry["path"].text();
    // The filter is a prefix of the name, so a year and month alone select that whole month.
    if (name.starts_with(params["date_filter"].text()) && name.ends_with(".log")) files.push(info_of(name));
  }
  return map({{"data", files}});
}

}  // namespace vuvodez::sandbox
