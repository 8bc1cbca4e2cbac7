// `cloud_download_manager`: reaches the resource model of the current resource type for the download state
// machine: local check, update check, file list, start, pause, resume and speed. A resource type that names
// no model leaves none: the local check then answers "disable", the update check and the file list fail
// with NOT_SUPPORT at the next tick, and every other operation does nothing.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/res/model/res_type_model.h"

namespace vuvodez {

class CloudDownloadManager final : public Module {
 public:
  using Module::Module;

  void init();
  bool is_inited() const { return inited_; }
  // state_cb(record with "state").
  void check_game_res_state(Callback state_cb);
  void check_game_res_update(Callback cb);
  void prepare_game_res_config(Callback cb);
  // (total_size, downloading_size).
  Values get_init_res_downloading_size();
  Value get_res_state();
  void start_download();
  void register_download_progress_listener(Callback listener);
  void mark_download_state_paused();
  void resume_download();
  void set_download_limit(double speed);
  void update_limit_for_wifi(bool limit_for_wifi);
  bool is_odr();
  // The model's live progress record, or nil before a model is chosen.
  const Value& current_download_state_info() {
    return model_ ? model_->live_download_progress_info() : no_progress_;
  }
  Value current_download_state();

  void describe(Exports& exports) override;

 private:
  void refuse_without_model(Callback cb);

  MivoResTypeModel* model_ = nullptr;
  const Value no_progress_{};
  bool inited_ = false;
};

}  // namespace vuvodez
