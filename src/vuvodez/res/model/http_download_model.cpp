#include "vuvodez/res/model/http_download_model.h"

#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(res): the download engine; until it is built no task can be created.

MivoHttpDownloadModel::MivoHttpDownloadModel(Sdk& sdk, std::string model_name)
    : MivoResModelBase(sdk), model_name_(std::move(model_name)), global_config_(map()) {}

std::shared_ptr<MivoHttpDownloadModel> MivoHttpDownloadModel::create(Sdk& sdk, std::string model_name) {
  return std::make_shared<MivoHttpDownloadModel>(sdk, std::move(model_name));
}

std::optional<int> MivoHttpDownloadModel::get_log_output_level() const { return std::nullopt; }

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::create_task(std::string_view url,
                                                                   const Value& file_ext, const Value& opts,
                                                                   Callback state_listener,
                                                                   Callback progress_listener) {
  return create_task_with_init_params(url, file_ext, opts, std::move(state_listener),
                                      std::move(progress_listener), {});
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::create_task_with_init_params(std::string_view,
                                                                                    const Value&,
                                                                                    const Value&, Callback,
                                                                                    Callback, const Value&) {
  return {nullptr, -1, "not support"};
}

MivoHttpDownloadModel::CheckedFile MivoHttpDownloadModel::check_file_state(std::string_view, const Value&,
                                                                           const Value&, const Value&) {
  return {.code = -1, .message = "not support"};
}

Value MivoHttpDownloadModel::get_task_init_params(std::string_view, const Value&, const Value&) { return {}; }

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::query_runtime_task_with_tag(std::string_view) {
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

MivoHttpDownloadModel::Creation MivoHttpDownloadModel::query_runtime_task(std::string_view, const Value&,
                                                                          const Value&, const Value&) {
  return {nullptr, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

void MivoHttpDownloadModel::update_download_config(const Value&) {}

void MivoHttpDownloadModel::stop_download(std::string_view, Callback cb) {
  cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task");
}

void MivoHttpDownloadModel::remove_download(std::string_view, const Value&, const Value&, const Value&,
                                            Callback cb) {
  cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task");
}

void MivoHttpDownloadModel::remove_download_by_tag(std::string_view, Callback cb) {
  cb(false, DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task");
}

Value MivoHttpDownloadModel::get_download_state(std::string_view, const Value&, const Value&, const Value&) {
  return {};
}

Values MivoHttpDownloadModel::get_download_state_by_tag(std::string_view) {
  return {Value(), DOWNLOAD_ERROR_CODES::UNKNOWN_TASK, "unknown task"};
}

MivoHttpDownloadModel::TaskId MivoHttpDownloadModel::static_get_task_id(Sdk&, std::string_view, const Value&,
                                                                        const Value&) {
  return {.code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS, .message = "not support"};
}

MivoHttpDownloadModel::TaskId MivoHttpDownloadModel::find_task_id(Sdk&, std::string_view, const Value&,
                                                                  const Value&, const Value&) {
  return {.code = DOWNLOAD_ERROR_CODES::INVALID_PARAMS, .message = "not support"};
}

Value MivoHttpDownloadModel::get_file_dest_info(Sdk&, std::string_view, const Value&, const Value&) {
  return {};
}

Value MivoHttpDownloadModel::static_get_global_download_config(Sdk&) { return map(); }

std::pair<std::string, std::string> MivoHttpDownloadModel::_get_download_temp_file_path(
    std::string_view, std::string_view) const {
  return {};
}

Value MivoHttpDownloadModel::_get_file_range_info_by_id(std::string_view) { return {}; }
void MivoHttpDownloadModel::_update_file_range_info(std::string_view, const Value&) {}
std::optional<std::string> MivoHttpDownloadModel::_get_complete_file_md5_cache(std::string_view,
                                                                               std::string_view) {
  return std::nullopt;
}
void MivoHttpDownloadModel::_update_complete_file_md5(std::string_view, std::string_view, std::string_view) {}
void MivoHttpDownloadModel::_mark_file_incomplete(std::string_view, std::string_view) {}

}  // namespace vuvodez
