// One file fetched by the host's downloader into a temporary file, resumed with Range, retried over backup
// addresses, checked by size and MD5 and then given its name.
//
// Commands queue events on the task's state machine and run at once when it is free, so listeners may run
// before a command returns. A listener may drop the task: the task keeps itself alive while it notifies.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// States of a single-file task.
namespace DOWNLOAD_STATE {
inline constexpr std::string_view IDLE = "idle";
inline constexpr std::string_view DOWNLOADING = "downloading";
inline constexpr std::string_view STOPPED = "stopped";
inline constexpr std::string_view COMPLETE = "complete";
inline constexpr std::string_view FAILED = "failed";
}  // namespace DOWNLOAD_STATE

// What the initial check found on disk.
namespace DOWNLOAD_CHECK_STATE {
inline constexpr std::string_view COMPLETE_FILE_VALID = "complete_valid";
inline constexpr std::string_view COMPLETE_FILE_INVALID = "complete_invalid";
inline constexpr std::string_view DOWNLOADING_FILE_INVALID = "downloading_invalid";
inline constexpr std::string_view DOWNLOADING_FILE_INCOMPLETE = "downloading_incomplete";
inline constexpr std::string_view DOWNLOADING_FILE_VALID = "downloading_valid";
inline constexpr std::string_view NOT_DOWNLOAD = "not_download";
inline constexpr std::string_view UNKNOWN = "unknown";
}  // namespace DOWNLOAD_CHECK_STATE

class MivoHttpDownloadModel;

class MivoHttpDownloadTask {
 public:
  virtual ~MivoHttpDownloadTask() = default;

  virtual void start_download() = 0;
  // cb(true) or cb(false, code, message); cb may be empty.
  virtual void stop_download(Callback cb = {}) = 0;
  virtual void reset_download() = 0;
  virtual void remove_download(Callback cb = {}) = 0;

  // With no_copy the live record, which the caller must not change; otherwise a copy without
  // "state_changed".
  virtual Value get_download_state(bool no_copy = false) = 0;
  virtual const std::string& task_id() const = 0;
  // file_ext.tag, else the task id.
  virtual const std::string& task_tag_name() const = 0;
  virtual bool is_downloading() const = 0;
  // {task_id, tag, url, dest_file_path, temp_file_path, download_state}.
  virtual Value task_info() = 0;
  virtual std::string model_task_name() const = 0;
  virtual std::string get_log_tag() const = 0;

  // Moves the machine from `from` (the current state when empty) to `to` with its leave and enter actions,
  // only if it is in `from` and `to` differs.
  virtual void _fsm_transition_to(std::string_view from, std::string_view to) = 0;
};

// The name its first callers know it by.
using HttpDownloadTask = MivoHttpDownloadTask;

}  // namespace vuvodez
