// Hands the questions and notifications of the resource update to the game's handlers, registered by
// namespace and optionally res_key, and keeps the start-up listeners and the start-up state topic.
//
// Listeners are compared by identity and notified over a snapshot of their list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/res/res_tables.h"

namespace vuvodez {

// The update options and the start-up keys are in res_tables.h.

inline constexpr std::string_view RES_KEY_ANY = "any";
inline constexpr int DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC = 1;

class NamespaceDispatcher final : public Module {
 public:
  using Module::Module;

  void register_res_update_namespace(const Value& name_space, const Value& res_key, const Value& listeners,
                                     const Value& opts, const Value& engine_handler);
  void unregister_res_update_namespace(const Value& name_space, const Value& res_key, const Value& listeners);
  void dispatch_res_valid_check(const Value& name_space, const Value& res_key, Callback res_valid_check_cb);
  void dispatch_res_update_confirm(const Value& name_space, const Value& res_key, const Value& res_state_info,
                                   Callback confirm_download_cb);
  void dispatch_cache_res_incompatible(const Value& name_space, const Value& res_key,
                                       const Value& incompatible_data, const Value& local_res_state_info,
                                       Callback process_cb);
  // True when a handler was asked.
  bool request_using_res_version(const Value& name_space, const Value& res_key, Callback cb);
  bool request_file_list(const Value& name_space, const Value& res_key, Callback file_list_cb,
                         const Value& ext_info);
  bool check_has_request_file_list_handler(const Value& name_space, const Value& res_key);
  bool check_has_apply_handler(const Value& name_space, const Value& res_key);
  bool request_res_patch_apply(const Value& name_space, const Value& res_key, const Value& res_location,
                               const Value& apply_dest_path, const Value& res_state_infos, Callback apply_cb);
  void notify_res_state_change_listener(const Value& name_space, const Value& res_key, const Value& state,
                                        const Value& state_obj);
  void notify_progress_change_listener(const Value& name_space, const Value& res_key,
                                       const Value& progress_info);
  bool dispatch_res_failed_retry_listener(const Value& name_space, const Value& res_key, Callback retry_cb,
                                          const Value& code, const Value& msg, const Value& ext);

  // The start-up listeners and state topic.
  void register_startup_listeners(const Value& listeners);
  void unregister_startup_listeners(const Value& listeners);
  void register_startup_update_complete_listener(Callback listener);
  void unregister_startup_update_complete_listener(Callback listener);
  void notify_startup_update_complete(Args result);
  void notify_startup_config_changed(const Value& cur_product_code, const Value& is_review,
                                     const Value& public_startup_config, const Value& review_startup_config,
                                     Callback cb);
  void publish_startup_state_changed(Args state_and_values);
  void subscribe_startup_state_changed(Callback listener);
  void unsubscribe_startup_state_changed(Callback listener);

  void describe(Exports& exports) override;

 private:
  // The handlers of one resource, or of a whole namespace under "any".
  struct Handlers {
    Value progress_update_interval_sec = DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC;
    Callback on_cache_res_incompatible, on_request_file_list, on_receive_res_update_confirm,
        on_request_res_version, on_res_complete_apply, on_res_valid_check, on_res_failed_retry_listener;
    std::vector<Callback> state_listeners, progress_listeners;
    Callback on_res_valid_check_v2, on_receive_res_update_confirm_v2, on_res_failed_retry_listener_v2,
        on_request_file_list_v2, on_cache_res_incompatible_v2, on_res_complete_apply_v2,
        on_res_apply_progress_change_listener;
    Value download_state;
    Value download_progress_info;
    Callback progress_listener_v2, state_listener_v2;
  };
  using Registry =
      std::map<std::string, std::map<std::string, std::shared_ptr<Handlers>, std::less<>>, std::less<>>;

  std::shared_ptr<Handlers> find_res_dispatch_handler(const Value& name_space, const Value& res_key) const;
  // The debug line of a question: its operation, namespace and res_key, rendered only while the log is open.
  void trace(std::string_view operation, const Value& name_space, const Value& res_key);

  Registry namespace_handler_map_;
  std::vector<Callback> startup_complete_listeners_;
  std::vector<Callback> startup_config_listeners_;
};

// `mivo_res_log`: the log lines of the resource modules, under one tag, only while the SDK log is open.
class ResLog final : public Module {
 public:
  using Module::Module;

  void debug(std::string_view tag, std::string_view message);
  void warn(std::string_view tag, std::string_view message);
  void error(std::string_view tag, std::string_view message);
  bool is_log_open();

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
