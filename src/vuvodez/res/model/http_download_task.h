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
  // Keys of the state record.
  struct STATE_KEY {
    static constexpr std::string_view STATE = "state", FILE_PATH = "file_path", SIZE = "size",
                                      RECV_BYTES = "recv_bytes", SPEED = "speed", ERR_CODE = "err_code",
                                      ERR_MSG = "err_msg", STATE_CHANGED = "state_changed",
                                      PERCENT = "percent", TAG = "tag";
  };
  // Keys of the progress record.
  struct PROGRESS_INFO_KEY {
    static constexpr std::string_view FILE_PATH = "file_path", SIZE = "size", RECV_BYTES = "recv_bytes",
                                      SPEED = "speed", PERCENT = "percent", TAG = "tag", TASK_ID = "task_id";
  };
  // Keys of the resume record.
  struct RANGE_INFO_KEY {
    static constexpr std::string_view ETAG = "etag", LAST_MODIFIED = "last_modified",
                                      COMPLETE_SIZE = "complete_size", URL = "url",
                                      TEMP_FILE_PATH = "temp_file_path";
  };
  // Keys of the initialisation record that the model computes and a caller may complete.
  struct TASK_INIT_PARAMS {
    static constexpr std::string_view DEST_FILE_PATH = "dest_file_path", FILE_RELA_PATH = "file_rela_path",
                                      FILE_TEMP_PATH = "file_temp_path", TEMP_RELA_PATH = "temp_rela_path",
                                      STORAGE_PATH = "storage_path", TASK_ID = "task_id",
                                      DEST_FILE_INFO = "file_dest_info",
                                      CHECKED_INIT_STATE = "checked_init_state",
                                      CHECKED_STATE_INFO = "checked_init_info", LOCAL_INFO = "local_info",
                                      LOCAL_FIN_EXISTS = "fin_exists", LOCAL_FIN_SIZE = "fin_size",
                                      LOCAL_TMP_EXISTS = "tmp_exists", LOCAL_TMP_SIZE = "tmp_size",
                                      LOCAL_MD5 = "md5";
  };
  // Keys of the destination record.
  struct FILE_DEST_INFO_KEY {
    static constexpr std::string_view URL = "url", NAME = "name", STORAGE_PATH = "storage_path",
                                      DEST_RELA_PATH = "dest_file_rela_path", DEST_FILE_DIR = "dest_file_dir",
                                      DEST_FILE_PATH = "dest_file_path";
  };
  // Keys of the checked-state record.
  struct CHCKED_FILE_STATE_KEY {
    static constexpr std::string_view REAL_SIZE = "real_size", TOTAL_SIZE = "total_size",
                                      CHECKED_STATE = "checked_state";
  };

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
  // The model configuration's log_output_level, else INFO.
  virtual int get_log_level() const = 0;

  // Moves the machine from `from` (the current state when empty) to `to` with its leave and enter actions,
  // only if it is in `from` and `to` differs.
  virtual void _fsm_transition_to(std::string_view from, std::string_view to) = 0;
};

// The name its first callers know it by.
using HttpDownloadTask = MivoHttpDownloadTask;

}  // namespace vuvodez
