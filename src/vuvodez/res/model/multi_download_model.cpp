#include "vuvodez/res/model/multi_download_model.h"

#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(res): the multi-file download; until it is built no task can be created.

MVHttpMultiModel::MVHttpMultiModel(Sdk& sdk, std::string model_name)
    : MivoResModelBase(sdk), model_name_(std::move(model_name)), global_config_(map()) {}

std::shared_ptr<MVHttpMultiModel> MVHttpMultiModel::create(Sdk& sdk, std::string model_name) {
  return std::make_shared<MVHttpMultiModel>(sdk, std::move(model_name));
}

std::optional<int> MVHttpMultiModel::get_log_output_level() const { return std::nullopt; }

MVHttpMultiModel::Creation MVHttpMultiModel::create_task(const Value&, const Value&, const Value&, Callback,
                                                         Callback) {
  return {nullptr, -1, "not support"};
}

MVHttpMultiModel::Creation MVHttpMultiModel::query_runtime_task_with_tag(std::string_view) {
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

MVHttpMultiModel::Creation MVHttpMultiModel::query_runtime_task(std::string_view) {
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

void MVHttpMultiModel::update_download_config(const Value&) {}

void MVHttpMultiModel::stop_download(std::string_view, Callback cb) {
  cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task");
}

void MVHttpMultiModel::remove_download_by_tag(std::string_view, Callback cb) {
  cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task");
}

Values MVHttpMultiModel::get_download_state_by_tag(std::string_view) {
  return {Value(), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

void MVHttpMultiModel::save_file_list_md5(std::string_view, const Value&) {}
Value MVHttpMultiModel::load_file_list_md5(std::string_view) { return {}; }

}  // namespace vuvodez
