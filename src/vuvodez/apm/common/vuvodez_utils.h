// What the package needs of the host: whether it writes structured log files, whether it is a Windows
// PC, and the upload of one file to the ingester with retries.
#pragma once

#include <functional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The host's utility error codes. Not the log-file upload's own table.
inline constexpr int CODE_NOT_SUPPORT = 7014100;
inline constexpr int CODE_ERROR_PARAMS = 7014101;

class ApmHostUtils final : public Module {
 public:
  // (true, {file_path, file_name}) or (false, code, message).
  using UploadDone = std::function<void(bool ok, const Value& result_or_code, const std::string& message)>;

  using Module::Module;

  bool has_upgrade_log_file_native() const;
  bool is_windows_os() const;

  // Posts the file as the part "file" and `params.form_header` as JSON in the part "resource". `options`
  // may hold `retry_budget` (at most 10), `retried_count` and `retry_code_list`; retries wait 1, 2, 4 ... s.
  // Runs under the package's protection: a `url` that is no text fails there when the post is made, and the
  // upload answers (false, CODE_ERROR_PARAMS, the error).
  void upload_file_to_dorix(const Value& url, const Value& params, const std::string& full_path,
                            const Value& options, UploadDone done);

  void describe(Exports& exports) override;

 private:
  void upload_checked(const Value& url, const Value& params, const std::string& full_path,
                      const Value& options, const UploadDone& done);
  void upload_once(const Value& url, const Value& params, const std::string& full_path,
                   const std::string& file_name, const Value& options, const UploadDone& done);
  void on_answer(const Value& answer, const Value& url, const Value& params, const std::string& full_path,
                 const std::string& file_name, const Value& options, const UploadDone& done);
};

}  // namespace vuvodez
