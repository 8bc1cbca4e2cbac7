// The shared download models, by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class HttpDownloadTask {
 public:
  virtual ~HttpDownloadTask() = default;
  virtual void start_download() = 0;
};

// TODO(res): the download engine; until it is built no task can be created.
class HttpResModel {
 public:
  // Without a task, the code and the message say why.
  struct Creation {
    std::shared_ptr<HttpDownloadTask> task;
    int code = 0;
    std::string message;
  };

  // `file_ext.name` is the target file. state_listener("downloading", "complete", "stopped" or "failed",
  // {file_path, err_code, err_msg}).
  Creation create_task(std::string_view url, const Value& file_ext, const Value& opts,
                       Callback state_listener, Callback progress_listener = {}) {
    return {nullptr, -1, "not support"};
  }
};

class ResModelFactory final : public Module {
 public:
  using Module::Module;

  HttpResModel& get_http_res_model(std::string_view name) { return model_; }

 private:
  HttpResModel model_;
};

}  // namespace vuvodez
