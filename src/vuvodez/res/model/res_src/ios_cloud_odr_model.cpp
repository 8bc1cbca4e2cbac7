/*
 * Runs the download of on-demand-resource tags as a chain of attempts. start_download calls
 * attempt, which asks the source for the tag list and passes it to disk_check; that either shows
 * the storage dialog or hands the tags to AssetDownloadOdr, whose answers end in complete or
 * failed, and failed sets a timer for another attempt. Three records carry the state: local state,
 * update record and progress record. progress_changed copies sizes from the progress record into
 * the other two, so that get_res_state gives matching figures.
 */
#include "vuvodez/res/model/res_src/ios_cloud_odr_model.h"

#include <cmath>

#include "vuvodez/cloud_game/asset_download_odr.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/odr/odr_meters.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/model/res_src/cloud_retry.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "mivo_odr_res_model";
constexpr Seconds kRetryDelay{6};
// Share of the total that must stay free beyond the bytes still to fetch. With a total of 1000 and
// 400 downloaded, 600 + 100 = 700 is compared with the free space, and exactly 700 free is not
// enough because the comparison is strict.
constexpr double kDiskMargin = 0.1;

}  // namespace

// The model has to be owned by a shared_ptr: weak() relies on enable_shared_from_this and would
// give an empty pointer otherwise, so that the callbacks guarded by it would do nothing.
std::shared_ptr<MivoOdrResModel> MivoOdrResModel::create(Sdk& sdk, std::string model_name) {
  auto model = std::make_shared<MivoOdrResModel>(sdk, std::move(model_name));
  sdk.use<AssetDownloadOdr>().init();
  return model;
}

MivoOdrResModel::MivoOdrResModel(Sdk& sdk, std::string model_name)
    : MivoResTypeModel(sdk), model_name_(std::move(model_name)), source_(sdk) {}

// The record is stored before cb runs, so a get_res_state called from cb already sees it. A
// failure leaves the former record in place.
void MivoOdrResModel::check_res_update(Callback cb, const Value&) {
  source_.check_res_update([this, cb](bool succ, const Value& record_or_code, const Value& message) {
    if (!succ) {
      cb(false, record_or_code, message);
      return;
    }
    res_update_info_ = record_or_code;
    cb(true, res_update_info_);
  });
}

void MivoOdrResModel::prepare_res_list_for_download(std::string_view, Callback cb) {
  source_.check_update_file_list(
      [this, cb](bool succ, const Value& tags_or_code, const Value& record_or_message) {
        if (!succ) {
          cb(false, tags_or_code, record_or_message);
          return;
        }
        res_update_info_ = record_or_message;
        res_file_list_ = tags_or_code;
        // Taken afresh with each list, since disk_check subtracts it from the total and earlier
        // attempts may have fetched a part.
        local_res_state_info_.set("downloading_size", sdk().use<AssetDownloadOdr>().get_downloaded_size());
        cb(true, res_file_list_, res_update_info_, local_res_state_info_);
      });
}

// Replaces the whole local record instead of updating it and renames ver_name to version, while cb
// gets the record as it came from the utilities.
void MivoOdrResModel::check_local_res_state(std::string_view, Callback cb) {
  const std::weak_ptr<MivoOdrResModel> self = weak();
  sdk().use<DownloadUtils>().check_assets_down_state_odr([self, cb](const Value& record) {
    const std::shared_ptr<MivoOdrResModel> model = self.lock();
    // A model released before the answer leaves cb uncalled.
    if (!model) return;
    model->local_res_state_info_ =
        map({{"state", record["state"]},
             {"version", record["ver_name"]},
             {"downloading_size", model->sdk().use<AssetDownloadOdr>().get_downloaded_size()}});
    cb(record);
  });
}

Value MivoOdrResModel::get_res_state(const Value&) {
  return map({{INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO, local_res_state_info_},
              {INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE, res_update_info_},
              {INFO_TYPE_KEY::TYPE_DOWNLOAD_PROGRESS_INFO, current_down_progress_info_}});
}

void MivoOdrResModel::start_download() {
  // failed() does not change this state, so a start during the wait between two attempts also ends
  // here and does not begin a second chain.
  if (current_down_progress_info_["state"] == RES_MODEL_DOWNLOAD_STATE::DOWNLOADING) {
    stat("cloud_start_download_state", "downloading", false);
    return;
  }
  // Set before attempt(): if the source answers within the call and the tag list is empty,
  // complete() runs at once, and a later assignment would overwrite its COMPLETE.
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::DOWNLOADING);
  stat("cloud_start_download_state", "begin", true);
  attempt();
  const std::weak_ptr<MivoOdrResModel> self = weak();
  // The handlers are built once and kept, so each start registers the same two. They hold a weak
  // pointer, so a registration does not keep the model alive.
  if (!speed_handler_) {
    speed_handler_ = [self](const Value& speed) {
      if (const auto model = self.lock()) model->on_speed(speed);
    };
    progress_handler_ = [self](double downloaded, double total) {
      if (const auto model = self.lock()) model->on_progress(downloaded, total);
    };
  }
  sdk().use<OdrSpeedUtil>().register_download_speed_listener(speed_handler_);
  sdk().use<AssetDownloadOdr>().register_download_progress_changed(progress_handler_);
}

// Asks the source for the list again each time rather than reusing res_file_list_, which lets an
// attempt follow a list that failed() has marked invalid. A failed request for the list is treated
// like a failed download and leads to the next attempt.
void MivoOdrResModel::attempt() {
  prepare_res_list_for_download(RES_NAMES::CLOUD_GAME_FULL_SRC,
                                [this](bool succ, const Value& tags_or_code, const Value& message) {
                                  if (!succ) return failed(tags_or_code, message.or_if_nil(""));
                                  disk_check(res_file_list_, cloud_size(res_update_info_["total_size"]),
                                             local_res_state_info_["downloading_size"]);
                                });
}

// The storage dialog calls this again with the same tags and sizes, so that a replay measures the
// free space anew without asking for the list.
void MivoOdrResModel::disk_check(const Value& tags, double total, const Value& downloaded_size) {
  const double downloaded = downloaded_size.is_nil() ? sdk().use<AssetDownloadOdr>().get_downloaded_size()
                                                     : cloud_size(downloaded_size);
  // Without tags there is nothing to fetch: the model completes with no disk check and no dialog.
  if (table_or_empty(tags).empty()) return complete();
  Value free_space;
  MivoResModelBase::get_disk_capcity(sdk(),
                                     [&free_space](const Value& available) { free_space = available; });
  const std::optional<double> available = to_number(free_space).number();
  // A host that tells no figure cannot be checked; a full device (0 bytes free) can.
  const bool enough = !available || total - downloaded + total * kDiskMargin < *available;
  const std::weak_ptr<MivoOdrResModel> self = weak();
  if (!enough) {
    // The first shortage only sets the flag. A further one reports that the user came back without
    // enough space (false), and a check that passes after a warning reports true below and clears
    // the flag.
    if (storage_warned_) stat("storage_not_enough_page_click_replay_return", {}, false);
    storage_warned_ = true;
    sdk().use<CloudUi>().show_storage_error([self, tags, total, downloaded] {
      if (const auto model = self.lock()) model->disk_check(tags, total, downloaded);
    });
    return;
  }
  sdk().use<CloudUi>().set_state(CloudUi::State::BeginDownload);
  stat("cloud_download_before_disk_check_succ");
  sdk().use<AssetDownloadOdr>().download_assets(
      tags, total, downloaded,
      [self] {
        if (const auto model = self.lock()) model->complete();
      },
      [self](const Value& code, const Value& message) {
        if (const auto model = self.lock()) model->failed(code, message);
      });
  if (storage_warned_) stat("storage_not_enough_page_click_replay_return", {}, true);
  storage_warned_ = false;
}

// Sets both sizes to the total of the update record, so they agree even if the last progress
// report fell short: a total of 500 gives 500 of 500, progress 100 and speed 0. progress_changed
// then carries COMPLETE into the local record.
void MivoOdrResModel::complete() {
  const Value total = res_update_info_["total_size"].or_if_nil(0);
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::COMPLETE);
  current_down_progress_info_.set("speed", 0);
  current_down_progress_info_.set("progress", 100);
  current_down_progress_info_.set("total_size", total);
  current_down_progress_info_.set("downloading_size", total);
  progress_changed();
}

void MivoOdrResModel::failed(const Value& code, const Value& message) {
  ++retry_down_cnt_;
  sdk().use<Log>().warn(kTag, "download failed ", retry_down_cnt_, " times, code: ", code);
  // For a code that does not keep the list, the known total drops to 0 and the source is told that
  // its record is invalid, before the next attempt is scheduled.
  if (!failure_keeps_list(code)) {
    stat("download_fail_redownload_file_list", code);
    res_update_info_.set("total_size", 0);
    source_.mark_update_res_invalid();
  }
  const std::weak_ptr<MivoOdrResModel> self = weak();
  sdk().use<Timer>().once(kRetryDelay, [self] {
    if (const auto model = self.lock()) model->attempt();
  });
  stat("cloud_start_download_state_error", to_text(message));
}

void MivoOdrResModel::on_progress(double downloaded, double total) {
  const int progress = percent_of(downloaded, total);
  current_down_progress_info_.set("progress", progress);
  current_down_progress_info_.set("total_size", total);
  current_down_progress_info_.set("downloading_size", downloaded);
  progress_changed();
}

// The listener hears of the change first; the update and local records take over the sizes after
// it returns.
void MivoOdrResModel::progress_changed() {
  listener_(current_down_progress_info_);
  const Value total = current_down_progress_info_["total_size"];
  const Value downloaded = current_down_progress_info_["downloading_size"];
  if (res_update_info_["total_size"] != total) res_update_info_.set("total_size", total);
  if (local_res_state_info_["downloading_size"] != downloaded) {
    local_res_state_info_.set("downloading_size", downloaded);
  }
  // Of the states only COMPLETE passes into the local record. DOWNLOADING and STOPPED stay in the
  // progress record.
  if (current_down_progress_info_["state"] == RES_MODEL_DOWNLOAD_STATE::COMPLETE) {
    local_res_state_info_.set("state", RES_MODEL_DOWNLOAD_STATE::COMPLETE);
  }
}

void MivoOdrResModel::on_speed(const Value& bytes_per_second) {
  const double speed = bytes_per_second.number_or(0);
  // Written as a negation so that NaN is turned away together with zero and negative speeds. The
  // last good speed then stays in the record.
  if (!(speed > 0)) return;
  current_down_progress_info_.set("speed", speed / 1000);
  const int64_t now = sdk().use<ServerTime>().time();
  // Limits the topic, not the record: after a publication at time 100, another report at 100
  // updates the speed but publishes nothing, and one at 101 publishes again.
  if (now - last_speed_topic_time_ < 1) return;
  last_speed_topic_time_ = now;
  sdk().use<Topics>().publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, current_down_progress_info_);
}

// The pause itself is a flag in DownloadUtils; here only the state of the progress record changes,
// without a call of the listener. resume_download reverses both.
void MivoOdrResModel::pause_download(Callback cb) {
  sdk().use<DownloadUtils>().set_donwload_pause(true);
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::STOPPED);
  stat("cloud_pause_download", "stopped", true);
  cb(true);
}

void MivoOdrResModel::resume_download() {
  sdk().use<DownloadUtils>().set_donwload_pause(false);
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::DOWNLOADING);
  stat("cloud_pause_download", "downloading", false);
}

void MivoOdrResModel::stat(std::string_view action, const Value& type, const Value& result) {
  sdk().use<CloudStat>().stat_action(action, type, result);
}

}  // namespace vuvodez
