#include "vuvodez/res/http_res_utils.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "mivo_http_res_utils";
constexpr std::string_view kNilPath = "file path nil";
constexpr int64_t kSpeedWindowMs = 1000;

// A size in bytes as a whole count; NaN counts as none, and a size beyond 64 bits as the nearest end.
int64_t whole_bytes(const Value& size) {
  constexpr double kLimit = 0x1p63;
  if (const auto whole = size.integer()) return *whole;
  const double bytes = size.number_or(0);
  if (std::isnan(bytes)) return 0;
  if (bytes >= kLimit) return std::numeric_limits<int64_t>::max();
  if (bytes <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(bytes);
}

}  // namespace

FileStatus HttpResUtils::is_file_exists(std::string_view path) { return use<File>().is_file_exists(path); }

int64_t HttpResUtils::get_file_size(std::string_view path) {
  const FileStatus status = is_file_exists(path);
  return status.exists ? status.size.value_or(0) : 0;
}

bool HttpResUtils::file_exists(std::string_view path) {
  StdFile& files = use<StdFile>();
  if (files.exists(path)) return true;
  if (const std::optional<std::string> ansi = files.ansi_path(path); ansi && files.exists(*ansi)) return true;
  return on_windows() && host().has("is_file_exists") && host().call("is_file_exists", path)[0].truthy();
}

std::optional<std::string> HttpResUtils::read_file(std::string_view path) {
  return use<FileSystem>().readfile_fullpath(path);
}

std::pair<bool, std::string> HttpResUtils::os_remove(std::string_view path) {
  if (path.empty()) return {false, std::string(kNilPath)};
  StdFile& files = use<StdFile>();
  if (std::optional<std::string> fault = files.windows_name_fault(path)) return {false, std::move(*fault)};
  FileResult removed = files.remove(path);
  if (!removed && on_windows() && host().has("utf8_to_acp")) {
    if (const std::optional<std::string> ansi = files.ansi_path(path)) removed = files.remove(*ansi);
    if (!removed && host().has("removefile")) removed = FileResult::of(host().call("removefile", path));
  }
  return {removed.ok, removed.message};
}

std::pair<bool, std::string> HttpResUtils::remove_unkept(std::string_view path, std::string_view remover) {
  if (path.empty()) return {false, std::string(kNilPath)};
  if (const std::optional<std::string> reason = use<StorageGuard>().why_kept(path)) {
    use<StorageGuard>().may_remove(path, remover);  // Logs the refusal once.
    return {false, "kept: " + *reason};
  }
  return os_remove(path);
}

std::optional<std::string> HttpResUtils::kept_destination(std::string_view to, std::string_view remover) {
  StorageGuard& guard = use<StorageGuard>();
  std::optional<std::string> reason = guard.why_kept(to);
  if (!reason || !file_exists(to)) return std::nullopt;
  guard.may_remove(to, remover);
  return reason;
}

void HttpResUtils::make_parent_folder(std::string_view to) {
  const std::string parent = get_parent_folder(to);
  if (parent.empty() || file_exists(parent)) return;
  if (!use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::MAKE_DIRS)) return;
  const bool made = use<File>().make_dirs(parent);
  use<Log>().debug(kTag, "begin make_dirs:", parent, ", result:", made, ", exists:", file_exists(parent));
}

std::pair<bool, std::string> HttpResUtils::os_rename(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return {false, std::string(kNilPath)};
  if (std::optional<std::string> fault = use<StdFile>().windows_name_fault({from, to})) {
    return {false, std::move(*fault)};
  }
  make_parent_folder(to);
  FileResult renamed;
  if (on_windows() && host().has("renamefile")) {
    renamed = FileResult::of(host().call("renamefile", from, to));
  } else if (on_windows() && host().has("utf8_to_acp")) {
    StdFile& files = use<StdFile>();
    renamed = files.rename(files.ansi_path(from).value_or(std::string(from)),
                           files.ansi_path(to).value_or(std::string(to)));
  } else {
    renamed = use<StdFile>().rename(from, to);
  }
  if (on_windows()) use<Log>().plain("os_rename ", from, " to ", to, ": ", renamed.ok, " ", renamed.message);
  return {renamed.ok, renamed.message};
}

namespace {

// A copy that opened its destination and then failed leaves a partial file, which must not pass for a whole
// one. One that never got that far (the origin did not open or is the destination) leaves it as it was.
bool copied_or_cleaned(StdFile& files, std::string_view from, std::string_view to) {
  const FileResult copied = files.copy(from, to);
  if (copied) return true;
  if (copied.code != MIVO_LIB_ERROR::FILE_ALREADY_EXISTS && copied.message != StdFile::kOriginOpenFailed) {
    files.remove(to);
  }
  return false;
}

}  // namespace

bool HttpResUtils::os_copy(std::string_view from, std::string_view to) {
  StdFile& files = use<StdFile>();
  if (files.windows_name_fault({from, to})) return false;
  make_parent_folder(to);
  if (copied_or_cleaned(files, from, to)) return true;
  if (!on_windows() || !host().has("utf8_to_acp")) return false;
  const std::optional<std::string> ansi_from = files.ansi_path(from), ansi_to = files.ansi_path(to);
  if (ansi_from && ansi_to && copied_or_cleaned(files, *ansi_from, *ansi_to)) return true;
  if (!host().has("copy_file")) return false;
  // What the host leaves behind is known to be partial only where nothing stood before.
  const bool stood = files.exists(to);
  if (FileResult::of(host().call("copy_file", from, to, true))) return true;
  if (!stood) files.remove(to);
  return false;
}

std::pair<std::string, std::string> HttpResUtils::split_url(std::string_view full_url) {
  const size_t slash = full_url.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(full_url)};
  return {std::string(full_url.substr(0, slash + 1)), std::string(full_url.substr(slash + 1))};
}

std::string HttpResUtils::get_parent_folder(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  return split_url(path).first;
}

HttpResUtils::Validity HttpResUtils::check_file_valid(std::string_view path, int64_t file_size) {
  const FileStatus status = is_file_exists(path);
  Validity validity{.exists = status.exists, .real_size = status.size};
  if (!status.size) return validity;
  validity.is_valid = file_size <= 0 || *status.size == file_size;
  return validity;
}

bool HttpResUtils::is_support_file_md5() { return host().has("crypt.md5.start_md5c"); }

std::optional<std::string> HttpResUtils::check_file_md5(std::string_view file_path) {
  StdFile& files = use<StdFile>();
  FileDigest digest = files.md5(file_path);
  if (!digest) {
    if (const std::optional<std::string> ansi = files.ansi_path(file_path)) digest = files.md5(*ansi);
  }
  // On Windows a path that neither form opens is read through the host, where it offers reading.
  if (!digest && on_windows() && host().has("readfile_offset_length") && host().has("file_length") &&
      host().has("is_file_exists")) {
    digest = use<FileSystem>().process_md5(file_path);
  }
  if (!digest) {
    if (!file_exists(file_path)) use<Log>().plain("file not exists:", file_path);
    return std::nullopt;
  }
  return to_lower(digest.hex);
}

std::string HttpResUtils::guess_url_filename(std::string_view url) {
  if (const size_t query = url.find('?'); query != std::string_view::npos && query > 0)
    url = url.substr(0, query);
  const size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

int64_t HttpResUtils::check_download_speed(std::string_view biz_name, const Value& downloading_size,
                                           const Value& total_size) {
  if (biz_name.empty()) {
    use<Log>().warn(kTag, "check_download_speed skip, param is invalid");
    return 0;
  }
  const int64_t size = whole_bytes(to_number(downloading_size));
  const int64_t total = whole_bytes(to_number(total_size));
  const bool is_done = total > 0 && size == total;
  // A first sample that is also the last is not kept, as it would only be cleared again.
  auto found = speeds_.find(biz_name);
  if (found == speeds_.end() && !is_done) found = speeds_.emplace(std::string(biz_name), SpeedSample{}).first;
  SpeedSample first_and_last;
  SpeedSample& sample = found == speeds_.end() ? first_and_last : found->second;
  int64_t speed = 0;
  if (size > 0) {
    const int64_t now = static_cast<int64_t>(use<ServerTime>().system_clock());
    if (sample.last_downloading_size <= 0 || sample.last_downloading_size_time <= 0) {
      sample = {size, now};
    } else if (size - sample.last_downloading_size > 0 &&
               now - sample.last_downloading_size_time > kSpeedWindowMs) {
      const double kbytes = static_cast<double>(size - sample.last_downloading_size) / 1024;
      speed = static_cast<int64_t>(
          std::floor(kbytes / static_cast<double>(now - sample.last_downloading_size_time) * 1000));
      sample = {size, now};
    } else {
      speed = -1;
    }
  }
  if (is_done) {
    if (found != speeds_.end()) speeds_.erase(found);
    use<Log>().debug(kTag, "check_download_speed end, clear speed cache, biz_name:", biz_name);
  }
  return speed;
}

void HttpResUtils::reset_download_speed(std::string_view biz_name) {
  if (const auto found = speeds_.find(biz_name); found != speeds_.end()) speeds_.erase(found);
}

void HttpResUtils::describe(Exports& exports) {
  const auto optional_value = [](const auto& value) { return value ? Value(*value) : Value(); };
  // The paths are full paths, as the caller gives them; an absent one counts as empty.
  using OptionalPath = std::optional<std::string_view>;
  const auto failed_or_true = [](const std::pair<bool, std::string>& done) {
    return done.first ? Values{true} : Values{false, done.second};
  };
  exports.function("read_file", [this, optional_value](OptionalPath path) {
    return optional_value(read_file(path.value_or("")));
  });
  exports.function("os_remove", [this, failed_or_true](OptionalPath path) {
    return failed_or_true(os_remove(path.value_or("")));
  });
  exports.function("os_rename", [this, failed_or_true](OptionalPath from, OptionalPath to) {
    return failed_or_true(os_rename(from.value_or(""), to.value_or("")));
  });
  exports.function("os_copy", [this](OptionalPath from, OptionalPath to) {
    return os_copy(from.value_or(""), to.value_or(""));
  });
  exports.function("is_file_exists", [this, optional_value](std::string_view path) {
    const FileStatus status = is_file_exists(path);
    return Values{status.exists, optional_value(status.size)};
  });
  exports.function("split_url", [](std::string_view full_url) {
    const auto [head, tail] = split_url(full_url);
    return Values{head, tail};
  });
  exports.function("get_parent_folder", [](std::string_view path) { return get_parent_folder(path); });
  exports.function("check_file_valid", [this, optional_value](std::string_view path, const Value& file_size) {
    const Validity validity = check_file_valid(path, to_number(file_size).integer_or(0));
    return Values{validity.is_valid, validity.exists, optional_value(validity.real_size)};
  });
  exports.function("is_support_file_md5", &HttpResUtils::is_support_file_md5);
  exports.function("check_file_md5", [this, optional_value](std::string_view file_path) {
    const std::optional<std::string> digest = check_file_md5(file_path);
    if (!digest && !file_exists(file_path)) {
      return Values{false, VUVODEZ_ERROR_CODES::RES_FILE_NOT_EXISTS, "file not exists"};
    }
    return Values{optional_value(digest)};
  });
  exports.function("get_file_size", &HttpResUtils::get_file_size);
  exports.function("file_exists", &HttpResUtils::file_exists);
  // An absent URL guesses no name, as an empty one.
  exports.function("guess_url_filename", [](const std::optional<std::string>& url) {
    return guess_url_filename(url.value_or(""));
  });
  exports.function("reset_download_speed", &HttpResUtils::reset_download_speed);
  // An absent name is refused as an empty one is: a warning and 0.
  exports.function("check_download_speed", [this](const std::optional<std::string>& biz_name,
                                                  const Value& downloading_size, const Value& total_size) {
    return check_download_speed(biz_name.value_or(""), downloading_size, total_size);
  });
}

double progress_interval_millis(const Value& own, const Value& configured, double fallback_millis) {
  constexpr Seconds kMilli{0.001};
  const Seconds otherwise = read_duration(configured, fallback_millis * kMilli, kMilli);
  const Seconds interval = own.is_number() ? read_duration(own, otherwise, kMilli) : otherwise;
  return interval / kMilli;
}

int64_t own_or_configured_count(const Value& own, const Value& configured, int64_t least, int64_t most,
                                int64_t fallback) {
  const int64_t otherwise = read_count_or(configured, least, most, fallback);
  return own.is_number() ? read_count_or(own, least, most, otherwise) : otherwise;
}

}  // namespace vuvodez
