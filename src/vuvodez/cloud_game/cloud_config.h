// `cloud_config`: the settings of cloud play for the life of the process.
//
// It holds the fixed defaults and limits, the package's cloud meta configuration with what `init_config`
// derives from it, the vocabulary of cloud play, and the choice of the download speed limit. Nothing here is
// persisted. Both ends of cloud play read it: the player's device ("mobile") and the cloud instance
// ("cloud").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace CLOUD_MODE {
inline constexpr std::string_view CLOUD = "cloud";
inline constexpr std::string_view MOBILE = "mobile";
inline constexpr std::string_view UNKNOWN = "unknown";
}  // namespace CLOUD_MODE

namespace CLOUD_ENV {
inline constexpr std::string_view TEST = "test";
inline constexpr std::string_view PRODUCT = "product";
inline constexpr std::string_view PRE_RELEASE = "pre_release";
}  // namespace CLOUD_ENV

namespace RES_PATH_TYPE {
inline constexpr std::string_view INTERNAL = "internal";
inline constexpr std::string_view EXTERNAL = "external";
}  // namespace RES_PATH_TYPE

namespace ODR_TYPES {
inline constexpr std::string_view INSTALL_TIME = "install_time";
inline constexpr std::string_view FAST_FOLLOW = "fast_follow";
inline constexpr std::string_view ON_DEMAND = "on_demand";
}  // namespace ODR_TYPES

namespace ODR_TAG_CONFIG_KEYS {
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view SIZE = "size";
}  // namespace ODR_TAG_CONFIG_KEYS

namespace PAAS_PLATFORM {
inline constexpr std::string_view VQX = "vqx";
inline constexpr std::string_view KESYUN = "kesyun";
}  // namespace PAAS_PLATFORM

namespace RESOURCE_TYPE {
inline constexpr std::string_view GAME_RES = "game_res";
inline constexpr std::string_view ODR = "odr";
inline constexpr std::string_view PACKAGE = "package";
}  // namespace RESOURCE_TYPE

namespace ACTIVITY_STATE {
inline constexpr std::string_view ON_START = "onStart";
inline constexpr std::string_view ON_STOP = "onStop";
}  // namespace ACTIVITY_STATE

namespace DOWNLOAD_LIMIT_CONTROL_STATE {
inline constexpr int STATE_DEFAULT = 0;
inline constexpr int STATE_NO_LIMIT = 1;
}  // namespace DOWNLOAD_LIMIT_CONTROL_STATE

namespace CLOUD_TOPIC {
inline constexpr std::string_view TOPIC_SCRIPT_CLOSED = "cloud_game_topic_lua_closed";
inline constexpr std::string_view TOPIC_ACTIVITY_STATE_CHANGED = "cloud_game_activity_state_changed";
inline constexpr std::string_view TOPIC_ACTIVITY_STATE_CHANGED_INNER =
    "cloud_game_activity_state_changed_inner";
inline constexpr std::string_view TOPIC_DOWNLOAD_STATE_CHANGED = "cloud_game_download_state_changed";
inline constexpr std::string_view TOPIC_LIMIT_STATE_CHANGE = "cloud_game_limit_state_changed";
}  // namespace CLOUD_TOPIC

namespace DEBUG_OPTIONS_VALUE {
inline constexpr std::string_view DISABLE_DOWNLOAD = "DISABLE_DOWNLOAD";
inline constexpr std::string_view ENABLE_SCRIPT_PROFILE = "ENABLE_SCRIPT_PROFILE";
inline constexpr std::string_view RUN_CLOUD_SINGLE = "RUN_CLOUD_SINGLE";
}  // namespace DEBUG_OPTIONS_VALUE

namespace CONFIG_KEYS {
inline constexpr std::string_view CLOUD_GAME_MODE = "cloud_game_mode";
inline constexpr std::string_view CLOUD_GAME_ID = "cloud_game_id";
inline constexpr std::string_view CLOUD_GAME_ID_APPLE_REVIEW = "cloud_game_id_apple";
inline constexpr std::string_view CLOUD_ENV = "cloud_env";
inline constexpr std::string_view CLOUD_DEBUGGABLE = "debuggable";
inline constexpr std::string_view GAME_RES_SAVE_PATH = "game_res_save_path";
inline constexpr std::string_view GAME_RES_PATH_TYPE = "game_res_path_type";
inline constexpr std::string_view GAME_PRODUCT_ID = "game_product_id";
inline constexpr std::string_view GAME_PRODUCT_ID_APPLE = "game_product_id_apple";
inline constexpr std::string_view DIRECT_CONNECT_IP = "direct_connect_ip";
inline constexpr std::string_view DIRECT_CONNECT_PORT = "direct_connect_port";
inline constexpr std::string_view DEBUG_OPTIONS = "debug_options";
inline constexpr std::string_view ODR_CONFIG = "odr_config";
inline constexpr std::string_view PAAS_PLATFORM = "paas_platform";
inline constexpr std::string_view DOWNLOAD_DISABLE = "download_disable";
inline constexpr std::string_view SELF_START = "self_start";
inline constexpr std::string_view RESOURCE_TYPE = "resource_type";
inline constexpr std::string_view INSTALL_PKG_NAME = "install_pkg_name";
inline constexpr std::string_view APPSTORE_APP_SCHEME = "appstore_app_scheme";
inline constexpr std::string_view APPSTORE_APP_ID = "appstore_app_id";
inline constexpr std::string_view LAUNCHER_START_CONFIG = "launcher_start";
// Read by the vendor API: a cloud PC talks over the SDK's own UDP channel.
inline constexpr std::string_view USE_UDP_MSG_CHANNEL = "use_udp_msg_channel";
}  // namespace CONFIG_KEYS

// The debug switches. Only a debuggable meta configuration turns any of them on.
struct CloudDebugOptions {
  bool Debug = false;
  std::optional<std::string> TestCloudServerIP;
  std::optional<double> TestCloudServerPort;
  bool cloudStartWithIpEnabled = true;
  bool TestRunCloudSingle = false;
  bool TestDisableDownload = false;
  bool TestEnableScriptProfile = false;
  std::string TestNoStorageFile = "_test_no_storage.flg";
  std::string TestMobileNetworkFile = "_test_mobile.flg";
  std::string TestCloudCGErrorFile = "_test_cloud_cg.flg";
  // Development switches that nothing sets.
  bool TestConnectFailed = false;
  bool TestConnectRequestTimeFailed = false;
  bool TestConnectTimeEnd = false;
  bool TestConnectedDelayTimeEnd = false;
  bool TestCountDownStopSmall = false;
  bool TestCountDownStopBig = false;
  bool TestTimeLimitComing = false;
  bool TestConnectedRecvFailed = false;
  bool TestDownloadFinish = false;
  bool TestInitDownloadFinish = false;
  bool TestInitDownloading = false;
  bool TestDownloadProgressSync = false;
  bool TestDownloadFinishForceToLocal = false;
  bool TestDownloadCompleteAutoSwith = false;
  bool TestUpdating = false;
  bool TestSendMessageFailed = false;

  Value to_value() const;
};

class CloudConfig final : public Module {
 public:
  using Module::Module;

  // --- Fixed defaults; a setter below changes some of them ---

  double FinishDownloadContinuePlayTime = 30;  // Minutes.
  double CloudGamePlayTimeLimit = 120;         // Minutes.
  int HttpJobCnt = 8;
  static constexpr int DEFAULT_MIN_DOWN_SPEED = 200;
  static constexpr int DEFAULT_MAX_DOWN_SPEED = 1024 * 125;
  double HttpKpsLimit = 900;  // KB/s; -1 is unlimited.
  double HttpIntervalLimit = 0.2;
  double DownloadSizeFix = 0.8;
  double ShowProgressByPercent = 50;
  int READ_BUFFER_SIZE_BYTES = 4096;
  bool is_limit_speed_for_wifi = true;
  static constexpr double kDefaultUpdatingWithConnectLimit = 500.0 * 1024 * 1024;
  double UPDATING_WITH_CONNECT_LIMIT = kDefaultUpdatingWithConnectLimit;
  double ShowDownloadCompleteTipsPercent = 95;
  double LaunchInstalledPkgTipInterval = 900;
  double ShowInstallPkgFloaterDelay = 600;
  double ShowInstallPkgFloaterInterval = 1800;
  std::string RemainTimeTemplete = "剩余时长：${remainTimeTick}。（每天重置10小时）";
  std::string REMOTE_URLS;

  // --- Derived by init_config ---

  std::string CloudGameMode = std::string(CLOUD_MODE::MOBILE);
  Value CloudGameId = 0;
  Value CloudGameIdAppleReview = 0;
  Value ProductId;
  Value ProductIdAppleReview;
  std::optional<std::string> SaveAssetDir;
  Value PaasPlatform = std::string(PAAS_PLATFORM::KESYUN);
  bool DisableDownload = false;
  bool SelfStart = false;
  bool SelfStartInit = false;
  std::string ResourceType = std::string(RESOURCE_TYPE::GAME_RES);
  Value InstallPkgName;
  Value AppStoreAppID;
  Value AppStoreScheme;
  Value ODRConfig;

  CloudDebugOptions DEBUG_OPTIONS;

  // The forced download limit (KB/s, -1 unlimited); others read it.
  std::optional<double> force_http_kps;

  // --- Operations ---

  void init_config(const Value& meta);
  // Never nil: an empty map when the package names no cloud vendor.
  Value get_cloud_meta_config();
  // The mode as the meta configuration names it, or nil.
  Value get_cloud_mode();
  // One of CLOUD_MODE, decided once for the process.
  std::string_view get_cloud_mode_name();
  bool is_self_start();
  static std::string fix_url(std::string_view path);

  double get_http_kps_limit();
  void force_http_kps_limit(std::optional<double> kps);
  void update_default_http_kps_limit(double kps);
  void update_limit_for_wifi(bool flag);
  void set_remote_urls(const Value& url);
  void update_updating_connect_size_limit(double size);
  void set_continue_play_time(const Value& minutes);
  void update_remain_time_templete(const Value& templete);
  void set_is_splash_btn(const Value& flag) { is_splash_btn_ = flag; }
  bool get_is_splash_btn() const { return is_splash_btn_.truthy(); }
  void set_download_progress_notification_enabled(const Value& flag) { notification_enabled_ = flag; }
  bool is_download_progress_notification_enable() const { return notification_enabled_.truthy(); }
  void update_ab_test_flag(const Value& flag) { ab_flag_ = flag; }
  Value get_ab_flag() const { return ab_flag_; }
  bool is_ab_test_switch_on() const { return false; }
  void disable_download() { DEBUG_OPTIONS.TestDisableDownload = true; }

  void describe(Exports& exports) override;

 private:
  // False when the product was refused, which ends the derivation.
  bool init_device_mode(const Value& meta);
  void apply_debug_mode(bool debug);
  std::optional<std::string> storage_root(std::string_view path_type);

  Value meta_;
  std::optional<std::string> mode_name_;
  std::optional<double> sdk_kps_;
  Value ab_flag_;
  Value is_splash_btn_ = true;
  Value notification_enabled_ = true;
};

}  // namespace vuvodez
