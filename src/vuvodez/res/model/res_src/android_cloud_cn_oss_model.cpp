/*
 * Drives a cloud game download from the file list check to completion and keeps three live records
 * for callers: local state, update information and progress. Control runs from start_download
 * through attempt, prepare_res_list_for_download and check_disk_and_download to the asset
 * downloader, and a failure leads back to attempt after a delay. Byte counts return through
 * update_progress to progress_changed, which copies them into the other two records and saves them
 * in two persistent keys. A later run reads these keys to show sizes before it has a list.
 */
#include "vuvodez/res/model/res_src/android_cloud_cn_oss_model.h"

#include <cmath>

#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/model/res_src/cloud_retry.h"
#include "vuvodez/res/model/src_adapters/android_cloud_cn_oss_source.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

// The model's members and the static get_init_res_downloading_size open the same two keys, so both
// share these options to read the numbers in the form in which they were saved.
constexpr LazyKeyStoreOptions kPlainCleared{.auto_save = true, .is_json = false, .permanent = false};

double stored_number(LazyKeyStore& store) { return cloud_size(store.get()); }

}  // namespace

void describe_android_cloud_model(Sdk& sdk, Exports& exports) {
  describe_android_cloud_source(sdk, exports);  // The same table in model and source.
  exports.function("get_init_res_downloading_size",
                   [&sdk] { return MivoAnCloudCNResSourceModel::get_init_res_downloading_size(sdk); });
}

MivoAnCloudCNResSourceModel::MivoAnCloudCNResSourceModel(Sdk& sdk, std::string_view)
    : MivoResTypeModel(sdk),
      last_downloading_bytes_(sdk, "CLOUD_LAST_DOWNLOADING_BYTES", kPlainCleared),
      last_total_bytes_(sdk, "CLOUD_LAST_TOTAL_BYTES", kPlainCleared) {
  sdk.use<AssetDownloadDefault>().init();
  sdk.use<CloudFreeDataPkg>().register_receive_data_pkg_over_cb(
      [this](const Value& is_free) { on_free_data(is_free.truthy()); });
  answer_kept_progress(current_down_progress_info_, total_known_, res_update_info_);
}

void MivoAnCloudCNResSourceModel::on_free_data(bool is_free) {
  if (!is_free) return;
  AssetDownloadDefault& assets = sdk().use<AssetDownloadDefault>();
  const Value url = assets.get_current_download_url();
  // Before the list's address is known there is nothing to move; the next list keeps the host.
  if (!url.has_text()) return log_warn("no download address to move to the zero-rated host yet");
  sdk().use<CloudFreeDataPkg>().exchange_download_host(url, [this](const Value& succ, const Value& new_url) {
    if (!succ.truthy()) return log_warn("exchange download host failed, the host stays");
    sdk().use<AssetDownloadDefault>().update_free_download_url(new_url);
  });
}

void MivoAnCloudCNResSourceModel::check_res_update(Callback cb, const Value&) {
  AndroidCloudResSource& source = sdk().use<AndroidCloudResSource>();
  source.check_res_update(
      [this, cb, &source](Args answer) {
        // The comma with void() drops the result of cb, so the lambda returns nothing on either
        // path. A failed check leaves the earlier update record in place.
        if (!answer[0].truthy()) return cb(false, answer[1], answer[2]), void();
        res_update_info_ = source.res_update_info();
        cb(true, res_update_info_);
      },
      {});
}

void MivoAnCloudCNResSourceModel::prepare_res_list_for_download(std::string_view, Callback cb) {
  // A finished check is answered from the kept list until mark_list_invalid resets the state, so
  // attempts after a mere transfer failure do not fetch the list again.
  if (check_file_list_state_ == "check_finished") {
    return cb(true, res_file_list_, res_update_info_, local_res_state_info_), void();
  }
  // Callers that arrive during a running check only join the waiters; the one for whom add returns
  // true starts the check, and a single answer serves them all.
  if (!check_file_list_listeners_.add(cb)) return;
  check_file_list_state_ = "checking";
  sdk().use<AndroidCloudResSource>().check_update_file_list({}, {}, {}, [this](Args answer) {
    if (!answer[0].truthy()) {
      sdk().use<CloudStat>().stat_action_fail("cloud_mini_check_update_file_list_fail", {}, answer[1],
                                              answer[2]);
      check_file_list_state_ = "undefined";
      return check_file_list_listeners_.answer({false, answer[1], answer[2]});
    }
    const Value file_list = answer[1];
    res_update_info_ = answer[2];
    sdk().use<AssetDownloadDefault>().get_downloading_size(file_list, [this, file_list](const Value& size) {
      // State, size and list are all stored before the waiters are answered, so a waiter that
      // calls prepare_res_list_for_download again from its callback gets the finished list at
      // once.
      check_file_list_state_ = "check_finished";
      local_res_state_info_.set("downloading_size", size);
      res_file_list_ = file_list;
      update_progress(cloud_size(size), cloud_size(res_update_info_["total_size"]));
      check_file_list_listeners_.answer({true, file_list, res_update_info_, local_res_state_info_});
    });
  });
}

void MivoAnCloudCNResSourceModel::check_local_res_state(std::string_view, Callback cb) {
  sdk().use<DownloadUtils>().check_assets_down_state([this, cb](const Value& record) {
    local_res_state_info_.set("state", record[CLOUD_STATE_KEY::STATE]);
    local_res_state_info_.set("version", record[CLOUD_STATE_KEY::VERSION_NAME]);
    local_res_state_info_.set("downloading_size", stored_number(last_downloading_bytes_));
    // With no saved total this writes 0, which refresh_total_size takes as unknown and replaces
    // from the configuration at the next read of the state.
    res_update_info_.set("total_size", stored_number(last_total_bytes_));
    cb(local_res_state_info_);
  });
}

Values MivoAnCloudCNResSourceModel::get_init_res_downloading_size(Sdk& sdk) {
  LazyKeyStore downloaded(sdk, "CLOUD_LAST_DOWNLOADING_BYTES", kPlainCleared);
  LazyKeyStore total(sdk, "CLOUD_LAST_TOTAL_BYTES", kPlainCleared);
  return {stored_number(total), stored_number(downloaded)};
}

// Every read of the state learns the total from the configuration while it is unknown.
void MivoAnCloudCNResSourceModel::refresh_total_size() {
  if (total_known_.unchanged(res_update_info_)) return;  // A total once found stays while the record does.
  if (cloud_size(res_update_info_["total_size"]) != 0) return total_known_.take(res_update_info_);
  const Value size = sdk().use<CloudAdapter>().get_config_game_res_info()["size_bytes"];
  // The stamp is not taken here but on the next read. If the configuration gives 500, this call
  // stores 500, the next one finds it nonzero and stamps the record, and later ones return at the
  // first check. A size of 0 stays unknown, so the next read asks again.
  res_update_info_.set("total_size", cloud_size(size));
}

const Value& MivoAnCloudCNResSourceModel::download_progress_info() {
  if (!total_known_.unchanged(res_update_info_)) refresh_total_size();  // Asked here too, saving a call.
  return current_down_progress_info_;
}

Value MivoAnCloudCNResSourceModel::get_res_state(const Value&) {
  refresh_total_size();
  return map({{INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO, local_res_state_info_},
              {INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE, res_update_info_},
              {INFO_TYPE_KEY::TYPE_DOWNLOAD_PROGRESS_INFO, current_down_progress_info_}});
}

// --- Download ---

void MivoAnCloudCNResSourceModel::start_download() {
  CloudStat& stat = sdk().use<CloudStat>();
  // The state stays DOWNLOADING while a failed attempt waits for its retry, so a repeated start
  // ends here. After a pause it is STOPPED, and the start passes on to the attempt_active_ check
  // below.
  if (current_down_progress_info_["state"] == RES_MODEL_DOWNLOAD_STATE::DOWNLOADING) {
    return stat.stat_action("cloud_start_download_state", "downloading", false);
  }
  // Set before attempt(), because a kept empty list is answered at once and complete() then writes
  // COMPLETE within that call; setting DOWNLOADING afterwards would overwrite it.
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::DOWNLOADING);
  stat.stat_action("cloud_start_download_state", "begin", true);
  // An attempt that waits for its retry, or on the pause flag, goes on; no second one starts beside it.
  if (!attempt_active_) attempt();
  // Speed goes out through the topic that on_speed publishes, while the byte counts below reach
  // the registered listener through update_progress.
  sdk().use<DownloadUtils>().register_download_speed_changed(
      [this](const Value& speed) { on_speed(speed.number_or(0)); });
  sdk().use<AssetDownloadDefault>().register_download_progress_changed(
      [this](const Value& downloaded, const Value& total) {
        update_progress(cloud_size(downloaded), cloud_size(total));
      });
}

void MivoAnCloudCNResSourceModel::attempt() {
  // Stays true through failures, retry waits and pauses; only complete() clears it.
  attempt_active_ = true;
  prepare_res_list_for_download(RES_NAMES::CLOUD_GAME_FULL_SRC, [this](Args answer) {
    if (!answer[0].truthy()) return on_attempt_failed(answer[1], answer[2].or_if_nil(""));
    check_disk_and_download(answer[1], cloud_size(res_update_info_["total_size"]),
                            local_res_state_info_["downloading_size"]);
  });
}

void MivoAnCloudCNResSourceModel::check_disk_and_download(const Value& file_list, double total,
                                                          const Value& downloaded) {
  // An unknown size is fetched first, and the method then calls itself with the answer, so the
  // disk calculation below always has a figure.
  if (downloaded.is_nil()) {
    return sdk().use<AssetDownloadDefault>().get_downloading_size(
        file_list,
        [this, file_list, total](const Value& size) { check_disk_and_download(file_list, total, size); });
  }
  // An empty list means that nothing is left to fetch, so the download completes without a disk
  // check.
  if (file_list.empty()) return complete();
  get_disk_capcity(sdk(), [this, file_list, total, downloaded](const Value& free) {
    CloudStat& stat = sdk().use<CloudStat>();
    // The margin is a tenth of the whole size, not of the remainder. With a total of 1000 and 400
    // downloaded, needed is 600 + 100 = 700, and exactly 700 free is still refused because the
    // comparison is strict.
    const double needed = total - cloud_size(downloaded) + total * kDiskMargin;
    // A host that tells no figure is not held back; a full device (0 bytes free) is.
    const std::optional<double> space = to_number(free).number();
    if (space && !(needed < *space)) {
      // The flag is set by the first refusal, so this failure is reported only when the user has
      // tried again from the storage page and space is still short.
      if (storage_warned_) stat.stat_action("storage_not_enough_page_click_replay_return", {}, false);
      storage_warned_ = true;
      // The retry repeats the check with the same list and sizes; only the free space is measured
      // anew.
      return sdk().use<CloudUi>().show_storage_error(
          [this, file_list, total, downloaded] { check_disk_and_download(file_list, total, downloaded); });
    }
    sdk().use<CloudUi>().set_state(CloudUi::State::BeginDownload);
    stat.stat_action("cloud_download_before_disk_check_succ");
    sdk().use<AssetDownloadDefault>().download_assets(
        file_list, total, cloud_size(downloaded), [this] { complete(); },
        [this](const Value& code, const Value& message) { on_attempt_failed(code, message); });
    if (storage_warned_) stat.stat_action("storage_not_enough_page_click_replay_return", {}, true);
    storage_warned_ = false;
  });
}

// Failures of the list check and of the transfer both end here. The counter serves the log alone:
// retries follow at kRetryDelay until an attempt completes.
void MivoAnCloudCNResSourceModel::on_attempt_failed(const Value& code, const Value& message) {
  retry_down_cnt_ += 1;
  log_warn("download attempt ", retry_down_cnt_, " failed, code: ", code, ", msg: ", message);
  CloudStat& stat = sdk().use<CloudStat>();
  // For a code such as 404, or one that is no number, the list is dropped and the next attempt
  // builds it again; otherwise that attempt reuses the kept one.
  if (!failure_keeps_list(code)) {
    stat.stat_action("download_fail_redownload_file_list", code);
    mark_list_invalid();
  }
  sdk().use<Timer>().once(kRetryDelay, [this] { attempt(); });
  stat.stat_action("cloud_start_download_state_error", to_text(message), to_text(code));
}

void MivoAnCloudCNResSourceModel::mark_list_invalid() {
  sdk().use<DownloadUtils>().backup_clear_game_res_config_files();
  // Without this reset prepare_res_list_for_download would hand the stale list to the next
  // attempt. The source is marked invalid as well, since the new check goes through it.
  check_file_list_state_ = "undefined";
  res_update_info_.set("total_size", 0);
  sdk().use<AndroidCloudResSource>().mark_update_res_invalid();
}

void MivoAnCloudCNResSourceModel::complete() {
  attempt_active_ = false;
  const Value total = res_update_info_["total_size"].or_if_nil(0);
  // The downloaded bytes are set to the total, so the record reads as full even when the last
  // progress report fell short of it.
  current_down_progress_info_.update(map({{"state", RES_MODEL_DOWNLOAD_STATE::COMPLETE},
                                          {"speed", 0},
                                          {"progress", 100},
                                          {"total_size", total},
                                          {"downloading_size", total}}));
  progress_changed();
}

// Leaves state and speed alone, so a report that arrives after a pause does not turn STOPPED back
// into DOWNLOADING.
void MivoAnCloudCNResSourceModel::update_progress(double downloaded, double total) {
  const int progress = percent_of(downloaded, total);
  current_down_progress_info_.update(
      map({{"progress", progress}, {"total_size", total}, {"downloading_size", downloaded}}));
  progress_changed();
}

void MivoAnCloudCNResSourceModel::progress_changed() {
  const Value progress = current_down_progress_info_;
  listener_(progress);
  // An equal total is not written again, which leaves the record as total_known_ last saw it.
  if (res_update_info_["total_size"] != progress["total_size"])
    res_update_info_.set("total_size", progress["total_size"]);
  if (local_res_state_info_["downloading_size"] != progress["downloading_size"]) {
    local_res_state_info_.set("downloading_size", progress["downloading_size"]);
  }
  const double downloaded = cloud_size(progress["downloading_size"]);
  const double total = cloud_size(progress["total_size"]);
  if (progress["state"] == RES_MODEL_DOWNLOAD_STATE::COMPLETE) {
    // The final count is saved whatever the step since the last save, so the next run does not
    // start from an older, smaller figure.
    last_save_downloading_size_ = total;
    last_downloading_bytes_.set(total);
    local_res_state_info_.set("state", RES_MODEL_DOWNLOAD_STATE::COMPLETE);
  } else if (last_save_downloading_size_ == 0 || downloaded - last_save_downloading_size_ > kPersistStep) {
    // Saves the first count and then only growth of more than kPersistStep, 10485760 bytes, to
    // limit writes. After a save at 20000000, a count of 30000000 is skipped and 30485761 is
    // saved.
    last_save_downloading_size_ = downloaded;
    last_downloading_bytes_.set(downloaded);
  }
  // A total of 0 before any other equals the initial value, so it does not overwrite the figure
  // saved by the previous run.
  if (total != last_save_total_size_) {
    last_save_total_size_ = total;
    last_total_bytes_.set(total);
  }
}

void MivoAnCloudCNResSourceModel::on_speed(double bytes_per_second) {
  // The record holds thousands of bytes per second: 2500000 becomes 2500. It is updated on each
  // report, even when the publication below is skipped.
  current_down_progress_info_.set("speed", bytes_per_second / 1000);
  const int64_t now = sdk().use<ServerTime>().time();
  // The clock is a whole number, so a second report at the same reading is not published, nor is
  // one after the clock has gone back.
  if (now - last_callback_download_speed_listener_time_ < 1) return;
  last_callback_download_speed_listener_time_ = now;
  sdk().use<Topics>().publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, current_down_progress_info_);
}

void MivoAnCloudCNResSourceModel::pause_download(Callback) {
  // The attempt is not ended: attempt_active_ stays as it is, and the transfer waits on this flag.
  sdk().use<DownloadUtils>().set_donwload_pause(true);
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::STOPPED);
  sdk().use<CloudStat>().stat_action("cloud_pause_download", "stopped", true);
}

void MivoAnCloudCNResSourceModel::resume_download() {
  // Clears the flag without calling attempt(), so it continues an attempt that start_download
  // began and does not start one itself.
  sdk().use<DownloadUtils>().set_donwload_pause(false);
  current_down_progress_info_.set("state", RES_MODEL_DOWNLOAD_STATE::DOWNLOADING);
  sdk().use<CloudStat>().stat_action("cloud_pause_download", "downloading", false);
}

bool MivoAnCloudCNResSourceModel::is_download_paused() {
  return sdk().use<DownloadUtils>().is_download_paused();
}

void MivoAnCloudCNResSourceModel::set_download_speed(const Value& speed) {
  // Infinity and NaN are turned away here, before they can reach the configuration or the HTTP
  // settings.
  if (!speed.is_number() || !std::isfinite(speed.number_or(0))) {
    return log_warn("set_download_speed skip, the limit is not a number: ", speed);
  }
  CloudConfig& config = sdk().use<CloudConfig>();
  config.update_default_http_kps_limit(speed.number_or(-1));
  CloudStat& stat = sdk().use<CloudStat>();
  // A forced value of -1 leaves the HTTP settings untouched and only reports the call. The new
  // default has already been stored above.
  if (config.force_http_kps && *config.force_http_kps == -1) {
    return stat.stat_action_interval("cloud_speed_no_limit", speed, current_down_progress_info_["speed"], {},
                                     kStatInterval);
  }
  stat.stat_action_interval("cloud_notify_speed_update", speed, current_down_progress_info_["speed"], {},
                            kStatInterval);
  update_http_config(sdk(), map({{"limit_speed", speed},
                                 {"limit_interval", config.HttpIntervalLimit},
                                 {"read_buffer_size_bytes", config.READ_BUFFER_SIZE_BYTES}}));
}

}  // namespace vuvodez
