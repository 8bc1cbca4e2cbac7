// The SDK's own road through the namespace resources: one call checks a resource against the version in
// use, asks the caller to confirm, downloads, hands the download to the caller's engine handler and records
// the new version as the one in use. Two facades bind it to a namespace: the custom resources, which hold
// the SDK's own code package, and the game's patches, which the pre-download uses.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class BaseVuvodezRes final : public Module {
 public:
  using Module::Module;

  void check_namespace_res_update(const Value& name_space, const Value& res_key, const Value& params,
                                  const Value& opts, Callback update_cb);
  void confirm_update_namespace_res(const Value& name_space, const Value& res_key, const Value& res_ver,
                                    const Value& params, const Value& opts, Callback complete_cb,
                                    Callback on_res_state_change_listener,
                                    Callback on_res_progress_change_listener);
  Value get_res_state(const Value& name_space, const Value& res_key);

  // `res_info` {res_key, version, res_save_base_path, res_save_storage_type, engine_handler {on_res_apply,
  // on_request_file_list}}; `listeners` {on_confirm_res_update, on_res_update_complete,
  // on_res_download_state_change_listener, on_res_download_progress_change_listener}. Reports once, through
  // on_res_update_complete: (true, updated) or (false, code, message). `opts` is written to.
  void check_and_update(const Value& name_space, const Value& res_info, const Value& opts,
                        const Value& listeners);

  void describe(Exports& exports) override;

 private:
  struct Run;
  void on_checked(const std::shared_ptr<Run>& run, Args result);
  void on_downloaded(const std::shared_ptr<Run>& run, const Value& version, Args result);
};

// The functions of the base with a fixed namespace.
class BoundResFacade : public Module {
 public:
  BoundResFacade(Sdk& sdk, std::string_view name_space) : Module(sdk), name_space_(name_space) {}

  // `params` {res_key, version, opts}.
  void check_res_update(const Value& params, Callback update_cb);
  void check_and_update(const Value& res_info, const Value& opts, const Value& listeners);
  Value get_res_state(const Value& res_key);
  void remove_res_version(const Value& res_key, const Value& res_version);
  // Forgets the version in use, so that the next check takes the resource as having none.
  void repair(const Value& res_key);
  void publish_using_res_version(const Value& res_key, const Value& version);
  // The in-use record and the resource's directory, relative to the external files directory.
  Values static_get_using_res_config_path(const Value& res_key);

  void describe(Exports& exports) override;

 private:
  std::string_view name_space_;
};

class CustomResFacade final : public BoundResFacade {
 public:
  explicit CustomResFacade(Sdk& sdk);
};

class GameResFacade final : public BoundResFacade {
 public:
  explicit GameResFacade(Sdk& sdk);
};

}  // namespace vuvodez
