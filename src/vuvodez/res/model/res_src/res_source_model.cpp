#include "vuvodez/res/model/res_src/res_source_model.h"

#include "vuvodez/res/model/multi_download_task.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(res): the resource source model; until it is built no update is found and nothing downloads.

MivoResSourceModel::MivoResSourceModel(Sdk& sdk, std::string model_name, std::string name_space,
                                       std::string res_key, Value options)
    : MivoResTypeModel(sdk),
      model_name_(std::move(model_name)),
      namespace_(std::move(name_space)),
      res_key_(std::move(res_key)),
      opts_(std::move(options)) {}

MivoResSourceModel::~MivoResSourceModel() = default;

std::shared_ptr<MivoResSourceModel> MivoResSourceModel::create(Sdk& sdk, std::string model_name,
                                                               std::string name_space, std::string res_key,
                                                               const Value& options) {
  return std::make_shared<MivoResSourceModel>(sdk, std::move(model_name), std::move(name_space),
                                              std::move(res_key), options.is_map() ? options : map());
}

std::optional<std::string> MivoResSourceModel::get_module_log_prefix() const {
  return "STARTUP#" + std::string(MODEL_NAME) + "#" + namespace_ + "#" + res_key_;
}

void MivoResSourceModel::update_config(const Value&) {}
void MivoResSourceModel::check_res_update(Callback cb, const Value&, const Value&, const Value&) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}
void MivoResSourceModel::check_res_update(Callback cb, const Value& update_info) {
  check_res_update(std::move(cb), update_info, {}, {});
}
void MivoResSourceModel::check_local_res_state(Callback cb) { cb(get_res_state()); }
void MivoResSourceModel::check_local_res_state(std::string_view, Callback cb) {
  check_local_res_state(std::move(cb));
}
Value MivoResSourceModel::get_res_state(const Value&) { return map(); }
void MivoResSourceModel::update_using_res_version(const Value&, const Value&, const Value&) {}
void MivoResSourceModel::update_using_res_version(const Value& res_version, const Value&) {
  update_using_res_version(res_version, {}, {});
}
void MivoResSourceModel::remove_res(const Value&) {}
void MivoResSourceModel::remove_res() { remove_res(Value()); }
std::string MivoResSourceModel::current_download_state() const { return "unknown"; }
void MivoResSourceModel::register_res_state_listener(Callback) {}
void MivoResSourceModel::unregister_res_state_listener(Callback) {}
void MivoResSourceModel::register_progress_listener(Callback) {}
void MivoResSourceModel::unregister_progress_listener(Callback) {}
void MivoResSourceModel::update_cached_res_info() {}
void MivoResSourceModel::start_download() {}
void MivoResSourceModel::pause_download(Callback cb) { cb(true); }
std::pair<bool, Value> MivoResSourceModel::move_res_to_path(const Value&, const Value&, const Value&, bool) {
  return {false, Value()};
}
std::optional<std::string> MivoResSourceModel::_get_target_res_save_full_path(const Value&, const Value&) {
  return std::nullopt;
}
void MivoResSourceModel::download_res_files(const Value&, const Value&, Callback state_listener, Callback) {
  state_listener("failed", map({{"err_code", RESOURCE_UPDATE_ERROR_CODES::RES_DOWNLOAD_FAILED_UNKNOWN},
                                {"err_msg", "not support"}}));
}

}  // namespace vuvodez
