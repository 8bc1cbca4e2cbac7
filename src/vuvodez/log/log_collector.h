// `log_collector_ex`: uploads a large log file through object storage. It asks the log collector for a
// policy, stores the file, and commits the upload. A failing step answers cb(false, code, message[, body]).
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/log/log_archive.h"

namespace vuvodez {

class LogCollector final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Checks the zip at that full path and uploads it with `params` as `ext`: cb(true, commit reply).
  void upload_client_log(std::string_view file_path_name, const Value& params, Callback cb);
  // The three steps for any file; `input_type` is an INPUT_TYPE (services/oss.h). An Error when JSON
  // cannot carry `ext_params`.
  void upload_and_commit(const Value& ext_params, const Value& input_file, const Value& input_type,
                         const Value& media_type, Callback cb);

  // cb(true, policy)
  void apply_oss_policy(Callback cb);
  // See Oss::upload_file.
  void upload_file_to_oss(const Value& input_file, const Value& input_type, const Value& media_type,
                          const Value& oss_params, Callback cb);
  // cb(true, reply)
  void commit(const Value& params, Callback cb = {});

  void describe(Exports& exports) override;

  // The largest file that `upload_client_log` takes, in bytes.
  double MAX_SIZE = 50 * kMebibyte;

 private:
  void commit_upload(const Value& ticket_id, const Value& ext_params, const Callback& cb);

  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
