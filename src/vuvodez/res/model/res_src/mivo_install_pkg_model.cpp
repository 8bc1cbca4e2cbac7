/*
 * Fills the records of a resource model from the install state of a store package. The constructor
 * subscribes to the install manager, whose reports reach pkg_installed_listener; that sets one
 * state in both the local and the progress record and tells the listener. check_local_res_state
 * refreshes the local record alone, from DownloadUtils.
 */
#include "vuvodez/res/model/res_src/mivo_install_pkg_model.h"

#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"
#include "vuvodez/cloud_game/download_utils.h"

namespace vuvodez {

MivoInstallPkgSourceModel::MivoInstallPkgSourceModel(Sdk& sdk, std::string_view model_name)
    : MivoResTypeModel(sdk), model_name_(model_name) {
  CloudInstallPkgManager& manager = sdk.use<CloudInstallPkgManager>();
  manager.init();
  manager.register_installed_listener(
      [this](const Value& installed) { pkg_installed_listener(installed.truthy()); });
  log_debug("MivoInstallPkgSourceModel built as ", model_name_);
}

void MivoInstallPkgSourceModel::check_res_update(Callback cb, const Value&) {
  check_update_info_.set("check_update_result", true);
  check_update_info_.set("total_size", 0);
  cb(true, check_update_info_);
}

// Answers success with an empty list, so a caller sees the same four values as from a model that
// has files.
void MivoInstallPkgSourceModel::prepare_res_list_for_download(std::string_view, Callback cb) {
  res_file_list_ = list();
  cb(true, res_file_list_, res_update_info_, local_res_state_info_);
}

void MivoInstallPkgSourceModel::check_local_res_state(std::string_view, Callback cb) {
  // The fields are set one by one, so downloading_size stays in the record.
  sdk().use<DownloadUtils>().check_pkg_install_state([this, cb](const Value& record) {
    local_res_state_info_.set("state", record[CLOUD_STATE_KEY::STATE]);
    local_res_state_info_.set("version", record[CLOUD_STATE_KEY::VERSION_NAME]);
    cb(local_res_state_info_);
  });
}

Value MivoInstallPkgSourceModel::get_res_state(const Value&) {
  return map({{INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO, local_res_state_info_},
              {INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE, res_update_info_},
              {INFO_TYPE_KEY::TYPE_DOWNLOAD_PROGRESS_INFO, current_down_progress_info_}});
}

void MivoInstallPkgSourceModel::start_download() {
  sdk().use<CloudInstallPkgManager>().jump_to_store_install();
  // Holds from the opening of the store page until pkg_installed_listener reports the package as
  // installed.
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::DOWNLOADING);
}

void MivoInstallPkgSourceModel::pkg_installed_listener(bool installed) {
  const std::string_view state =
      installed ? RES_MODEL_DOWNLOAD_STATE::COMPLETE : RES_MODEL_DOWNLOAD_STATE::DOWNLOADING;
  local_res_state_info_.set("state", state);
  current_down_progress_info_.set("state", state);
  listener_(current_down_progress_info_);
}

}  // namespace vuvodez
