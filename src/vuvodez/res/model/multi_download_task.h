// A list of files downloaded as one task: checked on disk in batches, submitted as single-file tasks a few at
// a time or in timed batches, and reported as one aggregate progress. Commands run like those of a
// single-file task.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class MVHttpMultiTask {
 public:
  // Keys of the state record.
  struct STATE_KEY {
    static constexpr std::string_view STATE = "state", TAG = "tag", TOTAL_SIZE = "total_size",
                                      DOWNLOADING_SIZE = "downloading_size", FINISH_COUNT = "finish_count",
                                      ERR_CODE = "err_code", ERR_MSG = "err_msg", PERCENT = "percent",
                                      LAST_FINISH_ITEM = "last_finish_item", TOTAL_COUNT = "total_count",
                                      STATE_CHANGED = "state_changed";
  };
  // The paths that the file check writes into each item, under `_mv_ext`.
  struct FILE_ITEM_EXT_KEY {
    static constexpr std::string_view COMPLETE_PATH = "ex_complete_path", TMP_PATH = "ex_tmp_path";
  };

  virtual ~MVHttpMultiTask() = default;

  virtual void start_download() = 0;
  // cb(true) or cb(false, code, message) once handled; cb may be empty.
  virtual void stop_download(Callback cb = {}) = 0;
  // Deletes the files and downloads the whole list again.
  virtual void reset_download() = 0;
  virtual void remove_download(Callback cb = {}) = 0;

  // The state record (keys of PUBLIC_DOWNLOAD_STATE and PROGRESS_INFO_KEY), a copy unless the task was made
  // with disable_deepcopy_result.
  virtual Value get_download_state() = 0;
  virtual const std::string& task_id() const = 0;
  virtual const std::string& task_tag_name() const = 0;
  // {task_id, tag, task_count, download_state}.
  virtual Value task_info() = 0;
  virtual bool is_downloading() const = 0;
};

}  // namespace vuvodez
