/*
 * Merges the states of the connection and download machines into one aggregate, `info_`, and
 * routes the commands of the UI and the scripts to the modules that carry them out. `init`
 * subscribes to both machines; from then on a change there is written into `info_`, told to the
 * registered listeners and last handed to the business strategy. Reads work the other way:
 * `get_cloud_state_info` fetches four fields from the machines again, and
 * `get_download_info_for_ui` builds its flat record on that. Both paths write the same `info_`, so
 * a read can replace what a change stored.
 */
#include "vuvodez/cloud_game/cloud_state_manager.h"

#include <algorithm>
#include <array>

#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_biz_connect.h"
#include "vuvodez/cloud_game/cloud_biz_download.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_time_pass_ticker.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_state_manager#";
constexpr double kBytesPerMiB = 1048576;
// Divides the download speed for the UI, without rounding: a speed of 1536 is shown as 1.5.
constexpr double kKiBPerMiB = 1024;
// `get_download_info_for_ui` reports this as the remaining download time in every case; no
// estimate is computed.
constexpr int kNoEstimate = -1;
// The fields that every read refreshes, in the order in which it asks for them.
constexpr std::array<std::string_view, 4> kRefreshedFields = {
    CloudStateManager::STATE_INFO_KEY::DOWNLOAD_STATE, CloudStateManager::STATE_INFO_KEY::DOWNLOAD_BIZ_STATE,
    CloudStateManager::STATE_INFO_KEY::CONNECT_STATE, CloudStateManager::STATE_INFO_KEY::TIME_LIMIT_STATE};
// Says that resources are being checked; shown in place of the received and total sizes while the
// received size is negative.
constexpr std::string_view kCheckingText = "正在进行资源检查...";

// What a read put in a field, as the next read compares it: a table by its identity, nil as the address of
// kShownNil, and any other value as null, which no field matches.
const char kShownNil = 0;
// The mark is a bare address and holds no reference to the table. It is compared only once `info_`
// is known to be as the last read left it.
const void* shown_mark(const Value& field) {
  if (field.is_table()) return field.identity();
  return field.is_nil() ? &kShownNil : nullptr;
}

// Whether a field that a read put in the aggregate would be put there again unchanged: the same table, or
// nil again. Any other value is set anew.
bool same_record(const Value& field, const void* shown) {
  // A text field, for example, is marked null by `shown_mark`; on the next read it is neither a
  // table nor nil, so the result is false and the field is written again.
  return field.is_table() ? field.identity() == shown : field.is_nil() && shown == &kShownNil;
}

// Whole MiB, rounded down also below zero; an absent size is 0.
int64_t whole_mib(const Value& bytes) { return floor_to_integer(bytes.number_or(0) / kBytesPerMiB); }

}  // namespace

// `cb` gets true before `init` returns, whatever the download set-up or the connection attempt
// comes to. It means that the set-up was started, not that cloud play is connected.
void CloudStateManager::init(Callback cb) {
  // Comes first, so that the measured start-up includes the configuration check and the set-up
  // below.
  use<CloudStat>().init_begin();
  check_static_config_update();
  CloudConnBiz& connect = use<CloudConnBiz>();
  CloudDownloadBiz& download = use<CloudDownloadBiz>();
  // Both listeners are registered before `download.init`, so that a state reported during its
  // set-up already reaches `info_`. They capture `this`, so this module has to live as long as the
  // machines may call them.
  connect.register_conn_biz_state_change_listener(
      [this](const Value& state, const Value& biz, const Value& time) {
        on_connect_changed(state, biz, time);
      });
  download.register_download_biz_state_change_listener(
      [this](const Value& state, const Value& biz) { on_download_changed(state, biz); });
  download.init(map(), {});

  CloudConfig& config = use<CloudConfig>();
  // With downloads enabled no run mode is chosen here. With downloads disabled the choice is
  // between connecting at once and the normal game.
  if (config.DisableDownload) {
    if (config.SelfStart) {
      // The mode is set before the statistic, because `mini_start_begin` picks its action by run
      // mode and sends nothing outside the two modes of cloud play.
      use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE);
      use<CloudStat>().mini_start_begin();
      // Goes straight to the connection machine: this class's own `connect_remote` would send the
      // `mini_start_begin` statistic a second time.
      connect.connect_remote(map(), {});
    } else {
      use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_NORMAL_GAME);
    }
  }
  cb(true);
}

// Applies the flag twice: at once from the configuration already held, and again when the request
// calls back. Start-up therefore need not wait for the request.
void CloudStateManager::check_static_config_update() {
  use<CloudAdapter>().request_cloud_static_config([this] { check_ab_flag(); });
  check_ab_flag();
}

void CloudStateManager::check_ab_flag() {
  const Value config = use<CloudAdapter>().get_cloud_static_config();
  // Without a configuration the flag set earlier stays in force. The warning can therefore appear
  // at start-up, before the request has brought anything.
  if (!config.is_table() || config.empty()) {
    use<Log>().warn(kTag, "check_static_config_update failed, config is empty");
    return;
  }
  const Value flag = config["config"]["web_ui_content"]["ext"]["ab_flag"].or_if_nil("");
  use<CloudConfig>().update_ab_test_flag(flag);
  // The two receivers differ for a flag that is not text: `CloudConfig` gets the number 1 as it
  // is, while `PackageInfo` gets no flag.
  use<PackageInfo>().set_ab_flag(flag.is_text() ? std::optional<std::string>(flag.text()) : std::nullopt);
}

// The fields are stored first, so that listeners see the new state in the aggregate. The strategy
// comes last, so whatever it sets off happens after the listeners have heard of this change.
void CloudStateManager::on_connect_changed(const Value& connect_state, const Value& connect_biz_state,
                                           const Value& time_limit) {
  info_.set(STATE_INFO_KEY::CONNECT_STATE, connect_state);
  // Not among `kRefreshedFields`: a read leaves this field as the last connection change reported
  // it.
  info_.set(STATE_INFO_KEY::CONNECT_BIZ_STATE, connect_biz_state);
  info_.set(STATE_INFO_KEY::TIME_LIMIT_STATE, time_limit);
  notify();
  use<CloudBizStrategy>().dispatch_connect_biz_state(connect_biz_state);
}

void CloudStateManager::on_download_changed(const Value& download_state, const Value& download_biz_state) {
  info_.set(STATE_INFO_KEY::DOWNLOAD_STATE, download_state);
  info_.set(STATE_INFO_KEY::DOWNLOAD_BIZ_STATE, download_biz_state);
  notify();
  // Mind the order: the strategy takes the business state first and the download state second, the
  // reverse of this method's parameters.
  use<CloudBizStrategy>().dispatch_download_biz_state(download_biz_state, download_state);
}

// Passes the aggregate without refreshing it. After a download change, the connection fields are
// those of the last connection change or the last read.
void CloudStateManager::notify() { listeners_.notify(info_); }

void CloudStateManager::register_cloud_state_change_listener(Callback listener) { listeners_.add(listener); }

void CloudStateManager::unregister_cloud_state_change_listener(Callback listener) {
  listeners_.remove(listener);
}

// --- Routing ---

void CloudStateManager::connect_remote(const Value& params, Callback cb) {
  // Sent for each attempt, before its outcome is known, and under the run mode in force: unlike
  // `init`, this method does not set one.
  use<CloudStat>().mini_start_begin();
  // `cb` is captured by value, as the answer may come after this method has returned. A failure is
  // only logged here; the caller gets the whole result unchanged, with success first and the two
  // details after it.
  use<CloudConnBiz>().connect_remote(params, [this, cb](Args result) {
    if (!result[0].truthy()) use<Log>().warn(kTag, "connect_remote failed: ", result[1], " ", result[2]);
    cb.apply(result);
  });
}

void CloudStateManager::stop_connect_remote(const Value& params, Callback cb) {
  use<CloudConnBiz>().stop_connect_remote(params, [this, cb](Args result) {
    if (!result[0].truthy()) use<Log>().warn(kTag, "stop_connect_remote failed: ", result[1], " ", result[2]);
    cb.apply(result);
  });
}

void CloudStateManager::close_cloud_game_view(const Value& params, Callback cb) {
  use<CloudConnBiz>().close_cloud_game_view(params, cb);
}

void CloudStateManager::on_connect_error(const Value& err_type, const Value& err_code, const Value& err_msg) {
  use<Log>().warn(kTag, "on_connect_error: ", err_type, " ", err_code, " ", err_msg);
  use<CloudConnBiz>().on_connect_error(err_type, err_code);  // The message goes no further.
}

void CloudStateManager::check_cloud_available(Callback cb) { use<CloudConnBiz>().check_cloud_available(cb); }

void CloudStateManager::notify_total_time_end(const Value& time_limit) {
  use<CloudConnBiz>().notify_total_time_end(time_limit);
}

// Does not write `info_` itself. The new limit gets there through `on_connect_changed` or with the
// next `get_cloud_state_info`, which fetches it from the connection machine.
void CloudStateManager::update_time_limit_state_info(const Value& time_limit) {
  use<CloudConnBiz>().update_time_limit_state_info(time_limit);
}

// Read often (the dialogs, the floater, every progress report): it looks its machines up once.
const Value& CloudStateManager::get_cloud_state_info() {
  // Keeps plain addresses, so the three modules must stay alive and in place as long as this one
  // is read.
  if (!readers_) readers_ = Readers{&use<CloudDownloadBiz>(), &use<CloudConnBiz>(), &use<CloudConfig>()};
  CloudDownloadBiz& download = *readers_->download;
  CloudConnBiz& connect = *readers_->connect;
  // Declared out here because `fields` may point to it until the end of the method.
  Value disabled_download;
  const Value* download_state = &disabled_download;
  // When downloads are disabled the machine's record is hidden behind an empty map. The first read
  // finds nil and makes the map; the second finds it empty and keeps it, so its identity is
  // unchanged and the short cut below still works. If a download change has put a filled record
  // there, a new empty map replaces it.
  if (!readers_->config->DisableDownload) {
    download_state = &download.current_download_state_info();
  } else if (disabled_download = info_[STATE_INFO_KEY::DOWNLOAD_STATE];
             !disabled_download.is_map() || !disabled_download.empty()) {
    disabled_download = map();  // An empty record, made again only once filled.
  }
  // The order must match `kRefreshedFields`, since the loop below pairs the two arrays by index.
  // The download business state comes from the machine even when downloads are disabled.
  const std::array<const Value*, 4> fields = {download_state, &download.current_download_biz_state_info(),
                                              &connect.current_connect_state_info(),
                                              &connect.current_time_limit_state_info()};
  // The records are shared, not copied: while the aggregate is as the last read left it and each field is
  // the same record, setting them again would change nothing. Spelled out, as every read asks.
  if (info_left_.unchanged(info_) && same_record(*fields[0], shown_[0]) &&
      same_record(*fields[1], shown_[1]) && same_record(*fields[2], shown_[2]) &&
      same_record(*fields[3], shown_[3]))
    return info_;
  // One differing field is enough to write all four again, which keeps `shown_` in step with
  // `info_` at every index.
  for (size_t i = 0; i < fields.size(); ++i) {
    info_.set(kRefreshedFields[i], *fields[i]);
    shown_[i] = shown_mark(*fields[i]);
  }
  // Must follow the last write: a snapshot taken before the loop would not match what this read
  // leaves behind, and the next read could not take the short cut.
  info_left_.take(info_);
  return info_;
}

// Asks the machine, not the aggregate, whose download record is empty while downloads are
// disabled.
bool CloudStateManager::is_download_complete() {
  return use<CloudDownloadBiz>().current_state() == CloudDownloadBiz::STATES::GAME_RES_READY;
}

bool CloudStateManager::is_cloud_connected() {
  return use<CloudConnBiz>().current_connect_state_info()["state"] == CONNECT_STATES::CONNECTED;
}

bool CloudStateManager::is_download_res_init_succ() {
  return use<CloudDownloadBiz>().is_download_res_init_succ();
}

void CloudStateManager::start_download() {
  if (use<CloudConfig>().DisableDownload) return use<Log>().debug(kTag, "start_download: download disabled");
  use<CloudDownloadBiz>().start_download();
}

// While downloads are disabled the limit is dropped, not kept for later.
void CloudStateManager::set_download_limit(double speed_kbps) {
  if (use<CloudConfig>().DisableDownload)
    return use<Log>().debug(kTag, "set_download_limit: download disabled");
  use<CloudDownloadBiz>().set_download_limit(speed_kbps);
}

void CloudStateManager::on_game_res_ready() { use<CloudDownloadBiz>().on_game_res_ready(); }
void CloudStateManager::open_full_download() { use<CloudBizStrategy>().open_full_download(); }
void CloudStateManager::start_game_activity() { use<CloudBizStrategy>().start_game_activity(); }
void CloudStateManager::start_installed_local_game() { use<CloudManager>().start_installed_local_game(); }

// A self-started process launches the game activity and reports success at once, without closing
// the cloud view here. Otherwise closing the view is the switch, and `cb` gets the outcome of
// that.
void CloudStateManager::switch_to_local_game(Callback cb) {
  if (use<CloudConfig>().SelfStart) {
    start_game_activity();
    cb(true);
    return;
  }
  close_cloud_game_view(map(), cb);
}

// A point in wall-clock time, not a duration: `get_download_info_for_ui` subtracts the present
// time from it, and takes zero or less as no such time being set.
double CloudStateManager::download_complete_future_time_sec() {
  return use<CloudBizStrategy>().download_complete_future_time_sec();
}

Value CloudStateManager::get_download_info_for_ui() {
  const Value info = get_cloud_state_info();
  const Value download = info[STATE_INFO_KEY::DOWNLOAD_STATE];
  const Value time = info[STATE_INFO_KEY::TIME_LIMIT_STATE];
  // The keys end in "min", yet the values are treated as seconds: a `play_total_time_min` of 1800
  // becomes 30 in `downloadAsPlayTotalTimeMinute`. An absent time counts as 0.
  const auto seconds = [&time](std::string_view key) { return floor_to_integer(time[key].number_or(0)); };

  // 5767168 bytes, or 5.5 MiB, give 5. A size of -1 gives -1 and not 0, because the rounding goes
  // down, and that sign is what selects `kCheckingText` below.
  const int64_t recv = whole_mib(download["downloading_size"]);
  const int64_t total = whole_mib(download["total_size"]);
  const int64_t pure_total = seconds("experience_play_total_time_min");
  const int64_t play_total = seconds("play_total_time_min");
  const int64_t current = seconds("current_play_time_min");
  // In figures, not whole numbers: the server's times may be of any size, and their difference too.
  double remain_play = std::max(0.0, static_cast<double>(play_total) - static_cast<double>(current));
  // After a finished download the strategy may have the remaining time replaced. With the end at
  // 1000600 and the clock at 1000000, 600 seconds remain; an end already past gives 0. With no end
  // set, the configured minutes count, so 5 gives 300. While downloads are disabled the record has
  // no state, so this is skipped.
  if (download["state"] == "complete" &&
      use<CloudBizStrategy>().if_need_refresh_remain_time_when_download_complete()) {
    const double future = download_complete_future_time_sec();
    remain_play = future > 0 ? std::max<double>(0, future - static_cast<double>(sdk().wall_time()))
                             : use<CloudConfig>().FinishDownloadContinuePlayTime * 60;
  }
  // Comes after the replacement above, so that the ticker starts from the final figure. The UI
  // gets both: `remainPlayTimeMin` without the ticker's adjustment and `remainTimeTick` with it.
  const Value tick = use<CloudTimePassTicker>().tick_remain_time(remain_play, time["next_interval"],
                                                                 time["refresh_time_stamp"]);
  CloudConfig& config = use<CloudConfig>();
  // `recvBytes`, `totalBytes` and `remainBytes` carry whole MiB despite their names. With 5
  // received of 120, `stubRecvTotalBytes` reads "5M/120M".
  return map({{"recvBytes", recv},
              {"totalBytes", total},
              {"remainBytes", whole_mib(download["remain_size"])},
              {"stubRecvTotalBytes", recv >= 0 ? concat(recv, "M/", total, "M") : std::string(kCheckingText)},
              {"downloadProgress", download["progress"].or_if_nil(0)},
              {"downloadSpeed", download["speed"].number_or(0) / kKiBPerMiB},
              {"remainDownloadTime", kNoEstimate},
              {"downloadState", download["state"]},
              {"connectState", info[STATE_INFO_KEY::CONNECT_STATE]["state"]},
              {"purePlayTotalTimeMin", pure_total},
              {"downloadAsPlayTotalTimeMin", play_total},
              {"downloadAsPlayTotalTimeMinute", static_cast<double>(play_total) / 60},
              {"downloadCompleteRemainTimeMin", seconds("download_complete_experience_time_min")},
              {"remainPurePlayTimeMin", seconds("remain_experience_play_time_min")},
              {"curPlayTimeMin", current},
              {"remainPlayTimeMin", remain_play},
              {"remainTimeRefreshTimeStamp", time["refresh_time_stamp"]},
              {"remainTimeTick", tick},
              {"remainTimeTemplete", config.RemainTimeTemplete},
              {"resourceType", config.ResourceType}});
}

// Self-start matters only in the mobile mode. A mode that is neither mobile nor cloud, nil
// included, counts as the normal game.
std::string_view CloudStateManager::cloud_game_play_mode() {
  CloudConfig& config = use<CloudConfig>();
  const Value mode = config.get_cloud_mode();
  if (mode == CLOUD_MODE::MOBILE) {
    return config.is_self_start() ? CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_SELF_STARTUP
                                  : CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_TRY_PLAY;
  }
  if (mode == CLOUD_MODE::CLOUD) return CLOUD_GAME_PLAY_MODE::CLOUD_REMOTE_PKG;
  return CLOUD_GAME_PLAY_MODE::NORMAL_GAME;
}

Value CloudStateManager::get_quality_info() {
  // A new map is filled from the vendor's figures, so that adding the network type does not alter
  // the vendor's own record. Being set last, `network_type` wins over a vendor figure of the same
  // name.
  const Value record = map();
  record.update(use<CloudGameVendor>().get_network_quality());
  record.set("network_type", use<Sysinfo>().network_type());
  return record;
}

void CloudStateManager::change_quality_level(const Value& params, Callback cb) {
  if (params["quality_level"].is_nil()) return;
  use<CloudGameVendor>().change_quality_level(params["quality_level"], cb);
}

void CloudStateManager::show_network_state(bool is_show) {
  use<CloudGameVendor>().change_native_network_quality_visible(is_show);
}

// Callers find functions and constants by these texts, so renaming a C++ method must leave its
// text as it is.
void CloudStateManager::describe(Exports& exports) {
  exports.constant("STATE_INFO_KEY", map({{"DOWNLOAD_STATE", STATE_INFO_KEY::DOWNLOAD_STATE},
                                          {"DOWNLOAD_BIZ_STATE", STATE_INFO_KEY::DOWNLOAD_BIZ_STATE},
                                          {"CONNECT_STATE", STATE_INFO_KEY::CONNECT_STATE},
                                          {"TIME_LIMIT_STATE", STATE_INFO_KEY::TIME_LIMIT_STATE}}));
  exports.constant("CLOUD_GAME_PLAY_MODE",
                   map({{"CLOUD_MOBILE_TRY_PLAY", CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_TRY_PLAY},
                        {"CLOUD_MOBILE_SELF_STARTUP", CLOUD_GAME_PLAY_MODE::CLOUD_MOBILE_SELF_STARTUP},
                        {"CLOUD_REMOTE_PKG", CLOUD_GAME_PLAY_MODE::CLOUD_REMOTE_PKG},
                        {"NORMAL_GAME", CLOUD_GAME_PLAY_MODE::NORMAL_GAME}}));
  // The state tables of both machines are published with this module, so that its users can
  // interpret the states in the aggregate.
  CloudConnBiz::describe_tables(exports);
  CloudDownloadBiz::describe_tables(exports);
  exports.function("init", &CloudStateManager::init);
  exports.function("connect_remote", &CloudStateManager::connect_remote);
  exports.function("stop_connect_remote", &CloudStateManager::stop_connect_remote);
  exports.function("close_cloud_game_view", &CloudStateManager::close_cloud_game_view);
  exports.function("on_connect_error", &CloudStateManager::on_connect_error);
  exports.function("check_cloud_available", &CloudStateManager::check_cloud_available);
  exports.function("notify_total_time_end", &CloudStateManager::notify_total_time_end);
  exports.function("update_time_limit_state_info", &CloudStateManager::update_time_limit_state_info);
  exports.function("get_cloud_state_info", &CloudStateManager::get_cloud_state_info);
  exports.function("is_download_complete", &CloudStateManager::is_download_complete);
  exports.function("is_cloud_connected", &CloudStateManager::is_cloud_connected);
  exports.function("is_download_res_init_succ", &CloudStateManager::is_download_res_init_succ);
  exports.function("start_download", &CloudStateManager::start_download);
  exports.function("set_download_limit", &CloudStateManager::set_download_limit);
  exports.function("on_game_res_ready", &CloudStateManager::on_game_res_ready);
  exports.function("open_full_download", &CloudStateManager::open_full_download);
  exports.function("start_game_activity", &CloudStateManager::start_game_activity);
  exports.function("start_installed_local_game", &CloudStateManager::start_installed_local_game);
  exports.function("switch_to_local_game", &CloudStateManager::switch_to_local_game);
  exports.function("download_complete_future_time_sec",
                   &CloudStateManager::download_complete_future_time_sec);
  exports.function("get_download_info_for_ui", &CloudStateManager::get_download_info_for_ui);
  exports.function("cloud_game_play_mode", [this] { return std::string(cloud_game_play_mode()); });
  exports.function("get_quality_info", &CloudStateManager::get_quality_info);
  exports.function("change_quality_level", &CloudStateManager::change_quality_level);
  exports.function("show_network_state", &CloudStateManager::show_network_state);
  exports.function("register_cloud_state_change_listener",
                   &CloudStateManager::register_cloud_state_change_listener);
  exports.function("unregister_cloud_state_change_listener",
                   &CloudStateManager::unregister_cloud_state_change_listener);
}

}  // namespace vuvodez
