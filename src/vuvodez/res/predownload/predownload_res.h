// `predownload_res`: downloads a reserved game's resource before the game is released, as one resource of
// the game patches, into the location that the app's pack configuration names. Every update is taken, and
// applying a version only makes it the one in use.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class PredownloadRes final : public Module {
 public:
  using Module::Module;

  void set_env(const Value& env);
  void check_init();
  // cb(true, update_info_exists, applied) or cb(false, code, message).
  void start_download(Callback cb);
  // The resource's state with "update_info_exists" in its "res_update_info"; nothing without a key.
  Value get_res_state();

  void describe(Exports& exports) override;

 private:
  std::optional<std::string> preload_res_key();

  std::optional<std::string> key_;
  Value env_;
  Value save_path_, storage_type_;
  bool initialised_ = false;
  bool update_info_exists_ = false;
};

}  // namespace vuvodez
