#include "vuvodez/res/namespace_dispatcher.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

// TODO(res): the dispatcher; until it is built no handler is asked.

void NamespaceDispatcher::register_res_update_namespace(const Value& name_space, const Value& res_key,
                                                        const Value& listeners, const Value& opts,
                                                        const Value& engine_handler) {}

void NamespaceDispatcher::unregister_res_update_namespace(const Value& name_space, const Value& res_key,
                                                          const Value& listeners) {}

void NamespaceDispatcher::dispatch_res_valid_check(const Value& name_space, const Value& res_key,
                                                   Callback res_valid_check_cb) {}

void NamespaceDispatcher::dispatch_res_update_confirm(const Value& name_space, const Value& res_key,
                                                      const Value& res_state_info,
                                                      Callback confirm_download_cb) {}

void NamespaceDispatcher::dispatch_cache_res_incompatible(const Value& name_space, const Value& res_key,
                                                          const Value& incompatible_data,
                                                          const Value& local_res_state_info,
                                                          Callback process_cb) {}

bool NamespaceDispatcher::request_using_res_version(const Value& name_space, const Value& res_key,
                                                    Callback cb) {
  return false;
}

bool NamespaceDispatcher::request_file_list(const Value& name_space, const Value& res_key,
                                            Callback file_list_cb, const Value& ext_info) {
  return false;
}

bool NamespaceDispatcher::check_has_request_file_list_handler(const Value& name_space, const Value& res_key) {
  return false;
}

bool NamespaceDispatcher::check_has_apply_handler(const Value& name_space, const Value& res_key) {
  return false;
}

bool NamespaceDispatcher::request_res_patch_apply(const Value& name_space, const Value& res_key,
                                                  const Value& res_location, const Value& apply_dest_path,
                                                  const Value& res_state_infos, Callback apply_cb) {
  return false;
}

void NamespaceDispatcher::notify_res_state_change_listener(const Value& name_space, const Value& res_key,
                                                           const Value& state, const Value& state_obj) {}

void NamespaceDispatcher::notify_progress_change_listener(const Value& name_space, const Value& res_key,
                                                          const Value& progress_info) {}

bool NamespaceDispatcher::dispatch_res_failed_retry_listener(const Value& name_space, const Value& res_key,
                                                             Callback retry_cb, const Value& code,
                                                             const Value& msg, const Value& ext) {
  return false;
}

void NamespaceDispatcher::register_startup_listeners(const Value& listeners) {}

void NamespaceDispatcher::unregister_startup_listeners(const Value& listeners) {}

void NamespaceDispatcher::register_startup_update_complete_listener(Callback listener) {}

void NamespaceDispatcher::unregister_startup_update_complete_listener(Callback listener) {}

void NamespaceDispatcher::notify_startup_update_complete(Args result) {}

void NamespaceDispatcher::notify_startup_config_changed(const Value& cur_product_code, const Value& is_review,
                                                        const Value& public_startup_config,
                                                        const Value& review_startup_config, Callback cb) {}

void NamespaceDispatcher::publish_startup_state_changed(Args state_and_values) {}

void NamespaceDispatcher::subscribe_startup_state_changed(Callback listener) {}

void NamespaceDispatcher::unsubscribe_startup_state_changed(Callback listener) {}

void NamespaceDispatcher::describe(Exports& exports) {}

void ResLog::debug(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().debug(tag, message);
}

void ResLog::warn(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().warn(tag, message);
}

void ResLog::error(std::string_view tag, std::string_view message) {
  if (is_log_open()) use<Log>().error(tag, message);
}

bool ResLog::is_log_open() { return use<Log>().is_log_open(); }

void ResLog::describe(Exports& exports) {}

}  // namespace vuvodez
