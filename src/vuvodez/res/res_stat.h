// `res_stat`: the statistics of resource updates and of the start-up update, each one "sdk.vesk.action"
// event of high priority. They go straight to the analytics adapter, which this module initialises on its
// first event once a product code is configured: the start-up update runs before the SDK's own
// initialisation. Without a product code an event is dropped.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ResStat final : public Module {
 public:
  using Module::Module;

  void init_jf();
  void stat(const Value& action, const Value& type = {}, const Value& result = {}, const Value& params = {});
  void stat_err(const Value& action, const Value& type, const Value& code, const Value& msg,
                const Value& params = {});

  void stat_startup_res_update_begin();
  void stat_startup_res_update_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_namespace_empty_upate_skip();
  void stat_namespace_white_list(const Value& white_list_str);
  void stat_request_ns_res_update_begin();
  void stat_request_ns_res_update_end(bool succ, const Value& type, const Value& code = {},
                                      const Value& msg = {});
  void stat_check_res_update_state_begin(const Value& name_space, const Value& res_key,
                                         const Value& is_force);
  void stat_check_res_update_state_end(const Value& name_space, const Value& res_key, bool succ,
                                       const Value& first = {}, const Value& second = {});
  void stat_res_download_result(const Value& name_space, const Value& res_key, const Value& ver, bool succ,
                                const Value& code = {}, const Value& msg = {});
  void stat_update_wait_confirm(const Value& name_space, const Value& res_key, const Value& update_ver);
  void stat_update_wait_confirm_result(const Value& name_space, const Value& res_key, const Value& update_ver,
                                       const Value& result);
  void stat_res_update_req_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_startup_init_begin();
  void stat_startup_init_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_update_prepare_begin();
  void stat_update_prepare_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_update_check_begin();
  void stat_update_check_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_on_cache_res_incompatible_begin();
  void stat_on_cache_res_incompatible_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_startup_config_changed_begin();
  void stat_startup_config_changed_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_on_res_complete_apply_begin();
  // On success `first` is the apply's first extra value; on failure `first` and `second` are code and msg.
  void stat_on_res_complete_apply_end(bool succ, const Value& file_list_type, const Value& first = {},
                                      const Value& second = {});
  void stat_on_startup_update_complete_begin();
  void stat_on_startup_update_complete_end(bool succ, const Value& code = {}, const Value& msg = {});
  void stat_down_files_begin(const Value& name_space, const Value& res_key, const Value& res_version,
                             const Value& list_size);
  void stat_down_files_end(const Value& name_space, const Value& res_key, const Value& res_version,
                           const Value& list_size, bool succ, const Value& cost, const Value& code = {},
                           const Value& msg = {});

  void describe(Exports& exports) override;

 private:
  bool ready();
  void end(std::string_view action, bool succ, const Value& code, const Value& msg);

  bool initialised_ = false;
};

}  // namespace vuvodez
