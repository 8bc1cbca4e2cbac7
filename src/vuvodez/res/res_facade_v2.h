// `vuvodez_res_facade_v2`: the second public resource API, for a game with one hot-update resource in the
// namespace "bz_patch" whose engine applies the patches. It configures the SDK and runs the start-up update
// in one call, remembers the resource's key for later calls, and hands out the reduced resource state.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class ResFacadeV2 final : public Module {
 public:
  using Module::Module;

  void startup_res_update(const Value& product_code, const Value& res_info, const Value& opts,
                          const Value& listeners, const Value& bz_product_code, const Value& sdk_init_config);
  // `params` {res_key, version, opts}; update_cb(true, has_update, simple state) or (false, code, message).
  void check_res_update(const Value& params, Callback update_cb);
  void confirm_res_update(const Value& res_key, const Value& res_ver, const Value& params, const Value& opts,
                          Callback complete_cb, Callback on_state, Callback on_progress);
  Values get_game_res_location();
  Value get_res_state(const Value& res_key);
  void remove_res_version(const Value& res_key, const Value& res_version);
  void download_res_files(const Value& res_key, const Value& res_version, const Value& file_path_list,
                          const Value& opts, Callback complete_cb, Callback state_listener,
                          Callback progress_listener);
  void repair(const Value& res_key);
  void publish_using_res_version(const Value& res_key, const Value& version);

  void describe(Exports& exports) override;

 private:
  Value key_or_current(const Value& res_key) const { return res_key.is_nil() ? res_key_ : res_key; }
  Value simple_state(const Value& res_state);

  Value res_key_;
};

}  // namespace vuvodez
