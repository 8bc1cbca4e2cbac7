// `mivo_http_res_utils`: the file and URL helpers of the downloads, and a speed meter per download.
//
// On Windows each file helper tries the path, then its ANSI code-page form, then the host's own function.
// Nothing here throws for a missing or unreadable file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class HttpResUtils final : public Module {
 public:
  using Module::Module;

  // (exists, size); size -1 when it cannot be read.
  FileStatus is_file_exists(std::string_view path);
  // 0 for a missing file.
  int64_t get_file_size(std::string_view path);
  bool file_exists(std::string_view path);
  std::optional<std::string> read_file(std::string_view path);
  // (true, "") or (false, message).
  std::pair<bool, std::string> os_remove(std::string_view path);
  // Makes the destination's folder first where the host can.
  std::pair<bool, std::string> os_rename(std::string_view from, std::string_view to);
  // `os_remove` of a file that the library decides to remove, once the storage guard lets it go; a refusal
  // answers (false, its reason). `remover` names the asker in the guard's log.
  std::pair<bool, std::string> remove_unkept(std::string_view path, std::string_view remover);
  // Why nothing may be renamed over `to`, or none. The guard answers from memory; the disk is asked only
  // whether a kept `to` is there, since renaming into a kept place that holds nothing removes nothing.
  std::optional<std::string> kept_destination(std::string_view to, std::string_view remover);
  // A copy cut short leaves no destination behind.
  bool os_copy(std::string_view from, std::string_view to);
  // (head up to and including the last "/", tail); ("", text) without "/".
  static std::pair<std::string, std::string> split_url(std::string_view full_url);
  // "" for a path without "/".
  static std::string get_parent_folder(std::string_view path);

  struct Validity {
    bool is_valid = false;
    bool exists = false;
    std::optional<int64_t> real_size;
  };
  // Valid when the size is known and, for an expected size above 0, equal to it.
  Validity check_file_valid(std::string_view path, int64_t file_size);
  // Whether the host offers the streamed MD5 that the file digests are made with.
  bool is_support_file_md5();
  // The lower-case MD5, or none; a missing file gives none too, after a plain log line.
  std::optional<std::string> check_file_md5(std::string_view file_path);
  static std::string guess_url_filename(std::string_view url);

  // KB/s over at least a second, 0 at the first sample, -1 when there is no new one.
  int64_t check_download_speed(std::string_view biz_name, const Value& downloading_size,
                               const Value& total_size);
  void reset_download_speed(std::string_view biz_name);

  void describe(Exports& exports) override;

 private:
  struct SpeedSample {
    int64_t last_downloading_size = 0;
    int64_t last_downloading_size_time = 0;
  };

  void make_parent_folder(std::string_view to);

  std::map<std::string, SpeedSample, std::less<>> speeds_;
};

// The least time between two progress reports of a download, in milliseconds: the caller's own number, else
// the configured value, else `fallback_millis`. One that is no duration of 0 to 30 days takes the next.
double progress_interval_millis(const Value& own, const Value& configured, double fallback_millis);

// The number of tries or files that the caller's own number, else the configured value, else `fallback`
// allows: a whole number within [least, most], or the next.
int64_t own_or_configured_count(const Value& own, const Value& configured, int64_t least, int64_t most,
                                int64_t fallback);

}  // namespace vuvodez
