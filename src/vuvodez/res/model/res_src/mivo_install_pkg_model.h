// The resource model of cloud play when the full game is a store package (the resource type "package"): a
// start opens the store page, the download is complete once the package is seen installed, and it falls
// back to downloading when the package is removed. Sizes are 0 throughout; nothing is fetched or paused.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/res/model/res_type_model.h"

namespace vuvodez {

class MivoInstallPkgSourceModel final : public MivoResTypeModel {
 public:
  MivoInstallPkgSourceModel(Sdk& sdk, std::string_view model_name);

  // The name stays the model base's; the lines carry a tag of their own.
  std::string get_module_log_tag() const override { return "MivoInstallPkgSourceModel"; }

  // Always cb(true, {check_update_result true, total_size 0}).
  void check_res_update(Callback cb, const Value& update_info = {}) override;
  // cb(true, empty list, update record, local state record) when cb is given.
  void prepare_res_list_for_download(std::string_view res_tag_name, Callback cb) override;
  void check_local_res_state(std::string_view res_tag_name, Callback cb) override;
  Value get_res_state(const Value& info_flags = {}) override;
  const Value& download_progress_info() override { return current_down_progress_info_; }
  void register_res_state_listener(Callback listener) override { listener_ = std::move(listener); }
  // Opens the store page again at every call.
  void start_download() override;
  void pause_download(Callback) override {}
  void resume_download() override {}
  void set_download_speed(const Value&) override {}

  // The install-state handler of the install-package manager.
  void pkg_installed_listener(bool installed);

 private:
  std::string model_name_;
  Value local_res_state_info_ = map({{"state", "undefined"}, {"downloading_size", 0}});
  Value res_update_info_ = map({{"total_size", 0}});
  Value current_down_progress_info_ = map(
      {{"state", "undefined"}, {"speed", 0}, {"progress", 0}, {"total_size", 0}, {"downloading_size", 0}});
  Callback listener_;
  Value res_file_list_;
  Value check_update_info_ = map({{"check_update_result", false}, {"total_size", 0}});
};

}  // namespace vuvodez
