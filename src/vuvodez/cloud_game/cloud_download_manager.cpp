/*
 * Picks one resource model from the configured resource type and forwards the download calls to
 * it: state and update checks, start, pause, resume, speed limit and progress. init must run
 * first, because the model pointer it sets is what the forwarding methods test before they act.
 * Without a model, the calls that take a result callback still answer, while the download controls
 * quietly do nothing. Progress travels the other way, from the model through a wrapper that may
 * show a notification and then on to the caller's listener.
 */
#include "vuvodez/cloud_game/cloud_download_manager.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/ui/download_presenter.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {
constexpr std::string_view kTag = "cloud_game#cloud_download_manager";
}  // namespace

void CloudDownloadManager::init() {
  ResModelFactory& factory = use<ResModelFactory>();
  const std::string& type = use<CloudConfig>().ResourceType;
  if (type == RESOURCE_TYPE::GAME_RES) {
    model_ = factory.get_android_cloud_cn_oss_model();
  } else if (type == RESOURCE_TYPE::ODR) {
    model_ = factory.get_ios_cloud_odr_model();
  } else if (type == RESOURCE_TYPE::PACKAGE) {
    model_ = factory.get_install_pkg_model();
  } else {
    // An unknown type leaves no model, yet the manager still counts as initialised below, so later
    // calls take their no-model paths.
    model_ = nullptr;
    use<Log>().warn(kTag, "no resource model for the resource type ", type);
  }
  inited_ = true;
}

// Without a model the callback runs before this method returns, unlike the two methods below,
// whose refusal is delivered later. A caller must be ready for both timings.
void CloudDownloadManager::check_game_res_state(Callback state_cb) {
  if (!model_) return state_cb(map({{CLOUD_STATE_KEY::STATE, CLOUD_RES_STATE::DISABLE}})), void();
  model_->check_local_res_state(RES_NAMES::CLOUD_GAME_FULL_SRC,
                                [state_cb](const Value& info) { state_cb(info); });
}

void CloudDownloadManager::check_game_res_update(Callback cb) {
  if (!model_) return refuse_without_model(std::move(cb));
  model_->check_res_update(std::move(cb), {});
}

void CloudDownloadManager::prepare_game_res_config(Callback cb) {
  if (!model_) return refuse_without_model(std::move(cb));
  // The model answers with a success flag first. On failure the next two values pass through
  // unchanged; on success the two tables that follow the second value are cut down to one number
  // each, total size and then size already downloaded.
  model_->prepare_res_list_for_download(RES_NAMES::CLOUD_GAME_FULL_SRC, [cb](Args answer) {
    if (!answer[0].truthy()) return cb(false, answer[1], answer[2]), void();
    cb(true, answer[1], answer[2][UPDATE_INFO_KEY::TOTAL_SIZE],
       answer[3][LOCAL_RES_STATE_INFO_KEY::DOWNLOADING_SIZE]);
  });
}

// As a model's own failure would come: later, and with a code and a message.
void CloudDownloadManager::refuse_without_model(Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, CLOUD_GAME_ERROR_CODES::NOT_SUPPORT,
                                                "no resource model for this resource type"});
}

// The order is total first, then downloaded: a total of 500 with 120 fetched gives {500, 120}. The
// two numbers come from different sections of the state table, and each falls back to 0 on its
// own, so having no model gives {0, 0}.
Values CloudDownloadManager::get_init_res_downloading_size() {
  const Value state = get_res_state();
  const Value downloaded =
      state[INFO_TYPE_KEY::TYPE_DOWNLOADING_INFO][LOCAL_RES_STATE_INFO_KEY::DOWNLOADING_SIZE].or_if_nil(0);
  const Value total = state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE][UPDATE_INFO_KEY::TOTAL_SIZE].or_if_nil(0);
  return {total, downloaded};
}

Value CloudDownloadManager::get_res_state() { return model_ ? model_->get_res_state() : map(); }

void CloudDownloadManager::start_download() {
  if (!model_) return;
  // The test switch is read on each call and stops the start before it reaches the model; the skip
  // is still reported as a statistic.
  if (use<CloudConfig>().DEBUG_OPTIONS.TestDisableDownload) {
    use<Log>().warn(kTag, "start_download skip, the download is disabled for testing");
    return use<CloudStat>().stat_action("cloud_start_download_state", "disable", false);
  }
  model_->start_download();
}

// The listener is attached to the model present at this moment. If there is none it is dropped, so
// registration has to come after init. The wrapper keeps a pointer to this manager, which must
// therefore outlive the registration.
void CloudDownloadManager::register_download_progress_listener(Callback listener) {
  if (!model_) return;
  model_->register_res_state_listener([this, listener](const Value& progress) {
    const bool defined =
        progress["state"].truthy() && progress["state"] != RES_MODEL_DOWNLOAD_STATE::UNDEFINED;
    // The notification needs both a known state and the setting, which is read again on every
    // progress report.
    if (defined && use<CloudConfig>().is_download_progress_notification_enable()) {
      use<AndroidNotifPresenter>().present_download_progress(
          map({{"state", progress["state"]},
               {"progress", progress["progress"]},
               {"speed", progress["speed"]},
               {"downloading_size", progress["downloading_size"]},
               {"total_size", progress["total_size"]}}));
    } else {
      use<Log>().debug(kTag, "download progress not presented, state: ", progress["state"]);
    }
    // Runs in both cases, so the listener also gets reports that were not presented, with the full
    // progress table.
    listener(progress);
  });
}

void CloudDownloadManager::mark_download_state_paused() {
  if (model_) model_->pause_download({});
}

void CloudDownloadManager::resume_download() {
  if (model_) model_->resume_download();
}

void CloudDownloadManager::set_download_limit(double speed) {
  // Only a call before init is logged; after init, a missing model is skipped silently.
  if (!inited_) return use<Log>().warn(kTag, "set_dowload_limit skip, for not init");
  if (model_) model_->set_download_speed(speed);
}

Value CloudDownloadManager::current_download_state() {
  return current_download_state_info()["state"].or_if_nil(RES_MODEL_DOWNLOAD_STATE::UNDEFINED);
}

// Changes the configuration only, so it needs neither init nor a model.
void CloudDownloadManager::update_limit_for_wifi(bool limit_for_wifi) {
  use<CloudConfig>().update_limit_for_wifi(limit_for_wifi);
}

bool CloudDownloadManager::is_odr() { return use<CloudConfig>().ResourceType == RESOURCE_TYPE::ODR; }

// The quoted names are what callers look up, so renaming a method here must leave its string as it
// is.
void CloudDownloadManager::describe(Exports& exports) {
  exports.constant("DOWNLOAD_STATE", res_model_download_states());
  exports.constant("LOCAL_RES_STATE_INFO_KEY", local_res_state_keys());
  exports.constant("STATE_INFO_KEY", cloud_state_keys_table());
  exports.constant("CLOUD_RES_STATE", cloud_res_states_table());
  exports.function("init", &CloudDownloadManager::init);
  exports.function("check_game_res_state", &CloudDownloadManager::check_game_res_state);
  exports.function("check_game_res_update", &CloudDownloadManager::check_game_res_update);
  exports.function("prepare_game_res_config", &CloudDownloadManager::prepare_game_res_config);
  exports.function("get_init_res_downloading_size", &CloudDownloadManager::get_init_res_downloading_size);
  exports.function("get_res_state", &CloudDownloadManager::get_res_state);
  exports.function("start_download", &CloudDownloadManager::start_download);
  exports.function("register_download_progress_listener",
                   &CloudDownloadManager::register_download_progress_listener);
  exports.function("mark_download_state_paused", &CloudDownloadManager::mark_download_state_paused);
  exports.function("resume_download", &CloudDownloadManager::resume_download);
  exports.function("set_download_limit", &CloudDownloadManager::set_download_limit);
  exports.function("update_limit_for_wifi", &CloudDownloadManager::update_limit_for_wifi);
  exports.function("is_odr", &CloudDownloadManager::is_odr);
  exports.function("current_download_state_info", &CloudDownloadManager::current_download_state_info);
  exports.function("current_download_state", &CloudDownloadManager::current_download_state);
}

}  // namespace vuvodez
