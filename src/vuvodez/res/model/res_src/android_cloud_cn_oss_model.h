// The resource model of cloud play when the full game is a file list over HTTP (the resource type
// "game_res"). It answers the cloud download manager with the local state, the update information and the
// prepared file list; runs the download with a disk check and a new attempt 6 s after each failure; reports
// progress and speed; persists the downloaded and total bytes; applies speed limits; and moves the download
// to a carrier's zero-rated host when a free-data package arrives.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/changes.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/res/model/res_type_model.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

// The module's tables and its module-level function for the bridge: FILE_LIST_CHECK_STATE and
// get_init_res_downloading_size.
void describe_android_cloud_model(Sdk& sdk, Exports& exports);

class MivoAnCloudCNResSourceModel final : public MivoResTypeModel {
 public:
  static constexpr Seconds kRetryDelay{6};
  static constexpr double kPersistStep = 10.0 * 1024 * 1024;
  static constexpr double kDiskMargin = 0.1;
  static constexpr double kStatInterval = 30;

  // The model name is ignored: every instance is "MivoAnCloudCNResSourceModel".
  MivoAnCloudCNResSourceModel(Sdk& sdk, std::string_view model_name);

  std::string get_model_name() const override { return "MivoAnCloudCNResSourceModel"; }
  // The model's name is its log tag too.
  std::string get_module_log_tag() const override { return get_model_name(); }
  void check_res_update(Callback cb, const Value& update_info = {}) override;
  // cb(true, file list, update record, local state record) or cb(false, code, message).
  void prepare_res_list_for_download(std::string_view res_tag_name, Callback cb) override;
  // cb(local state record).
  void check_local_res_state(std::string_view res_tag_name, Callback cb) override;
  // {res_downloading_info, res_update_info, res_progress_info}: the live records.
  Value get_res_state(const Value& info_flags = {}) override;
  const Value& download_progress_info() override;
  Value get_res_location() override { return {}; }
  void remove_res() override {}
  void register_res_state_listener(Callback listener) override { listener_ = std::move(listener); }
  void start_download() override;
  void pause_download(Callback cb = {}) override;
  void resume_download() override;
  bool is_download_paused() override;
  void set_download_speed(const Value& speed) override;

  // (last total bytes, last downloaded bytes) as the last run saved them, each 0 when absent.
  static Values get_init_res_downloading_size(Sdk& sdk);

 private:
  void refresh_total_size();
  void attempt();
  void check_disk_and_download(const Value& file_list, double total, const Value& downloaded);
  void on_attempt_failed(const Value& code, const Value& message);
  void mark_list_invalid();
  void complete();
  void update_progress(double downloaded, double total);
  void progress_changed();
  void on_speed(double bytes_per_second);
  void on_free_data(bool is_free);

  Value local_res_state_info_ = map({{"state", "undefined"}, {"downloading_size", 0}});
  Value res_update_info_ = map({{"total_size", 0}});
  TableStamp total_known_;  // The update record as it was when it last had a total.
  Value res_file_list_;
  std::string check_file_list_state_ = "undefined";
  Waiters check_file_list_listeners_;
  Value current_down_progress_info_ = map(
      {{"state", "undefined"}, {"speed", 0}, {"progress", 0}, {"total_size", 0}, {"downloading_size", 0}});
  int retry_down_cnt_ = 0;
  int64_t last_callback_download_speed_listener_time_ = 0;
  double last_save_downloading_size_ = 0;
  double last_save_total_size_ = 0;
  Callback listener_;
  bool storage_warned_ = false;
  bool attempt_active_ = false;
  LazyKeyStore last_downloading_bytes_;
  LazyKeyStore last_total_bytes_;
};

}  // namespace vuvodez
