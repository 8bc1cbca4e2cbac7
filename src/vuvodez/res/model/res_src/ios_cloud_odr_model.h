// `ios_cloud_odr_model`: the cloud-play resource model of the resource type "odr" (iOS). It downloads the
// configured on-demand-resource tags through `asset_download_odr`, with a disk check, a new attempt 6 s after
// a failure, progress and speed reports, and pause and resume. Speed limits do not apply to tags.
#pragma once

#include <memory>
#include <string>

#include "vuvodez/res/model/res_type_model.h"
#include "vuvodez/res/model/src_adapters/ios_cloud_odr_source.h"

namespace vuvodez {

class MivoOdrResModel final : public MivoResTypeModel, public std::enable_shared_from_this<MivoOdrResModel> {
 public:
  static std::shared_ptr<MivoOdrResModel> create(Sdk& sdk, std::string model_name);
  MivoOdrResModel(Sdk& sdk, std::string model_name);

  std::string get_model_name() const override { return model_name_; }
  // cb(true, update record) or cb(false, code, message).
  void check_res_update(Callback cb, const Value& update_info = {}) override;
  // cb(true, tag list, update record, local state record) or cb(false, code, message).
  void prepare_res_list_for_download(std::string_view res_tag_name, Callback cb) override;
  // cb({state, ver_name}) of the download utilities.
  void check_local_res_state(std::string_view res_tag_name, Callback cb) override;
  // {res_downloading_info, res_update_info, res_progress_info}, the live records.
  Value get_res_state(const Value& info_flags = {}) override;
  const Value& download_progress_info() override { return current_down_progress_info_; }
  Value get_res_location() override { return {}; }
  void remove_res() override {}
  // The one listener of the progress record.
  void register_res_state_listener(Callback listener) override { listener_ = std::move(listener); }
  // Begins an attempt unless one is downloading.
  void start_download() override;
  void pause_download(Callback cb = {}) override;
  void resume_download() override;
  void set_download_speed(const Value&) override {}

 private:
  void attempt();
  void disk_check(const Value& tags, double total, const Value& downloaded);
  void complete();
  void failed(const Value& code, const Value& message);
  void on_progress(double downloaded, double total);
  void progress_changed();
  void on_speed(const Value& bytes_per_second);
  void stat(std::string_view action, const Value& type = {}, const Value& result = {});
  std::weak_ptr<MivoOdrResModel> weak() { return weak_from_this(); }

  std::string model_name_;
  IosCloudOdrSource source_;
  Value local_res_state_info_ = map({{"state", "undefined"}, {"downloading_size", 0}});
  Value res_update_info_ = map({{"total_size", 0}});
  Value current_down_progress_info_ = map(
      {{"state", "undefined"}, {"speed", 0}, {"progress", 0}, {"total_size", 0}, {"downloading_size", 0}});
  Value res_file_list_;
  int64_t retry_down_cnt_ = 0;
  int64_t last_speed_topic_time_ = 0;
  bool storage_warned_ = false;
  Callback listener_;
  Callback speed_handler_, progress_handler_;
};

}  // namespace vuvodez
