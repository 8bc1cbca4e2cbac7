// `vuvodez_upload_log`: posts a zipped log file, named by its full path, to the log collector in one request.
// For larger files see log_collector.h. Nothing is retried.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/log/log_archive.h"

namespace vuvodez {

class UploadLog final : public Module {
 public:
  using Module::Module;

  // In bytes.
  double get_max_size() const { return max_size_; }
  // Anything but a number is ignored.
  void set_max_size(const Value& new_size) { max_size_ = new_size.number_or(max_size_); }

  // The outcome is only logged.
  void upload_client_log(std::string_view file_path_name);
  // Sends `params` along as `ext`. cb(true), cb(false, -1, why the file was refused), or
  // cb(false, HTTP status, "request error").
  void upload_client_log_v2(std::string_view file_path_name, const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void upload(std::string_view path, const Value& device_id, const Value& ext, std::string_view success_line,
              const Callback& cb);

  double max_size_ = 4 * kMebibyte;
};

}  // namespace vuvodez
