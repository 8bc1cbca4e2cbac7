#include "vuvodez/res/resources.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(res): the namespace resource API; until it is built no resource is found or downloaded.

void Resources::init(Callback cb) { cb(true); }

void Resources::request_namespace_res_update(const Value& namespace_arr, const Value& ns_params, Callback cb,
                                             const Value& options) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

void Resources::check_namespace_res_update(const Value& name_space, const Value& res_key, const Value& params,
                                           const Value& opts, Callback update_cb) {
  update_cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

void Resources::check_namespace_res_update_with_update_info(const Value& name_space, const Value& res_key,
                                                            const Value& update_info,
                                                            const Value& using_res_info,
                                                            const Value& namespace_ext, const Value& opts,
                                                            Callback cb) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

void Resources::confirm_update_namespace_res(const Value& name_space, const Value& res_key,
                                             const Value& target_update_ver, const Value& params,
                                             const Value& opts, Callback complete_cb,
                                             Callback on_res_state_change_listener,
                                             Callback on_res_progress_change_listener) {
  complete_cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

Values Resources::start_download_res_update(const Value& name_space, const Value& res_key,
                                            const Value& opts) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

void Resources::stop_download_res_update(const Value& name_space, const Value& res_key, Callback cb) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

void Resources::download_res_files(const Value& name_space, const Value& res_key, const Value& res_version,
                                   const Value& file_path_list, const Value& opts, Callback complete_cb,
                                   Callback state_listener, Callback progress_listener) {
  complete_cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

Values Resources::publish_using_res_version(const Value& name_space, const Value& res_key,
                                            const Value& res_version, const Value& res_project_name,
                                            const Value& res_type) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Values Resources::remove_res_version(const Value& name_space, const Value& res_key,
                                     const Value& res_version) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Value Resources::get_res_state(const Value& name_space, const Value& res_key, const Value& info_flags) {
  return {};
}

Value Resources::get_res_states(const Value& name_space) { return {}; }

Value Resources::get_simple_res_state(const Value& res_state) { return {}; }

Value Resources::get_all_cached_namespace_resources() { return {}; }

Values Resources::get_res_location_with_namespace(const Value& name_space, const Value& res_key) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Value Resources::get_res_locations_with_namespace(const Value& name_space) { return {}; }

Values Resources::register_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                     Callback listener) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Values Resources::unregister_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                       Callback listener) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Values Resources::register_res_progress_listener(const Value& name_space, const Value& res_key,
                                                 Callback listener) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

Values Resources::unregister_res_progress_listener(const Value& name_space, const Value& res_key,
                                                   Callback listener) {
  return {false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support"};
}

void Resources::register_res_update_namespace(const Value& name_space, const Value& listeners,
                                              const Value& opts) {}

void Resources::unregister_res_update_namespace(const Value& name_space) {}

void Resources::res_update(const Value& name_space, const Value& res_key, Callback cb) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

void Resources::get_res(const Value& name_space, const Value& res_key, Callback cb) {
  cb(false, RESOURCE_UPDATE_ERROR_CODES::RES_RES_UPDATE_FAILED, "not support");
}

Value Resources::get_bundle_res_info(const Value& res_key) { return {}; }

Value Resources::get_all_cached_resources() { return {}; }

Value Resources::get_res_location(const Value& res_key) { return {}; }

Value Resources::get_all_res_locations() { return {}; }

void Resources::remove_resouce(const Value& res_key) {}

void Resources::save_config() {}

void Resources::describe(Exports& exports) {}

}  // namespace vuvodez
