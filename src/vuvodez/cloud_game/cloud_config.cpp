/*
 * Turns the package's cloud vendor entry, or a table handed in by the caller, into the settings
 * that cloud play reads. init_config stores the table in meta_ and takes one of two paths: mobile
 * mode fills in product, save directory and switches through init_device_mode, while other modes
 * read little beyond the debug settings. The mode and self-start lookups also work before
 * init_config, because get_cloud_meta_config fetches the table on demand. The force and update
 * methods change inputs that get_http_kps_limit ranks anew on each call. describe publishes the
 * vocabulary, the current values and the operations to other modules.
 */
#include "vuvodez/cloud_game/cloud_config.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_config";
// Matched in two ways by get_cloud_meta_config: against an entry's list of abilities and against
// its name.
constexpr std::string_view kCloudVendor = "CLOUD_GAME";

// Linear search that compares each item with the text; an empty list gives false.
bool lists(const Value& items, std::string_view wanted) {
  for (const Value& item : items.items()) {
    if (item == wanted) return true;
  }
  return false;
}

}  // namespace

// Builds a new record on each call, so a reader gets a snapshot: changing the record does not
// change the switches. The keys are looked up by name elsewhere, so their spelling has to stay as
// it is.
Value CloudDebugOptions::to_value() const {
  Value record = map({{"Debug", Debug},
                      {"TestCloudServerIP", TestCloudServerIP},
                      {"TestCloudServerPort", TestCloudServerPort},
                      {"cloudStartWithIpEnabled", cloudStartWithIpEnabled},
                      {"TestRunCloudSingle", TestRunCloudSingle},
                      {"TestDisableDownload", TestDisableDownload},
                      {"TestEnableScriptProfile", TestEnableScriptProfile},
                      {"TestNoStorageFile", TestNoStorageFile},
                      {"TestMobileNetworkFile", TestMobileNetworkFile},
                      {"TestCloudCGErrorFile", TestCloudCGErrorFile}});
  // Plain name and flag pairs, added one by one after the mixed-type fields above. A new switch in
  // the struct becomes visible to readers only when it is listed here too.
  const std::pair<std::string_view, bool> switches[] = {
      {"TestConnectFailed", TestConnectFailed},
      {"TestConnectRequestTimeFailed", TestConnectRequestTimeFailed},
      {"TestConnectTimeEnd", TestConnectTimeEnd},
      {"TestConnectedDelayTimeEnd", TestConnectedDelayTimeEnd},
      {"TestCountDownStopSmall", TestCountDownStopSmall},
      {"TestCountDownStopBig", TestCountDownStopBig},
      {"TestTimeLimitComing", TestTimeLimitComing},
      {"TestConnectedRecvFailed", TestConnectedRecvFailed},
      {"TestDownloadFinish", TestDownloadFinish},
      {"TestInitDownloadFinish", TestInitDownloadFinish},
      {"TestInitDownloading", TestInitDownloading},
      {"TestDownloadProgressSync", TestDownloadProgressSync},
      {"TestDownloadFinishForceToLocal", TestDownloadFinishForceToLocal},
      {"TestDownloadCompleteAutoSwith", TestDownloadCompleteAutoSwith},
      {"TestUpdating", TestUpdating},
      {"TestSendMessageFailed", TestSendMessageFailed}};
  for (const auto& [name, on] : switches) record.set(name, on);
  return record;
}

Value CloudConfig::get_cloud_meta_config() {
  // Only a table with content counts as cached. An empty result is looked up again on the next
  // call, so an early call made before the package meta is readable does not settle the answer.
  if (meta_.is_table() && !meta_.empty()) return meta_;
  Value found;
  Value sdks;
  try {
    // sdks is declared outside the try block so that it stays nil when the read throws, and the
    // search below then finds nothing.
    sdks = use<PackageMeta>().record()["sdks"];
  } catch (const Error&) {
    // The package meta cannot be read yet: no cloud vendor for now.
  }
  for (const Value& entry : sdks.items()) {
    // A match by ability is provisional and the scan goes on: with two such entries the later one
    // wins, and an entry with the vendor's own name beats both if it is reached.
    if (lists(entry["ability"], kCloudVendor)) found = entry["meta"];
    if (entry["name"] == kCloudVendor) {
      found = entry["meta"];
      // The name match is final. Without the break, a later entry that merely lists the ability
      // would replace it.
      break;
    }
  }
  // Normalises a missing or non-table meta to an empty table, so callers can index the result
  // without checking it first.
  meta_ = table_or_empty(found);
  return meta_;
}

Value CloudConfig::get_cloud_mode() { return get_cloud_meta_config()[CONFIG_KEYS::CLOUD_GAME_MODE]; }

// Reduces the mode to three names: nil gives "unknown", "cloud" gives "cloud", and any other value
// gives "mobile". The first answer is kept, "unknown" included, so a later init_config with
// another mode changes CloudGameMode but not this name.
std::string_view CloudConfig::get_cloud_mode_name() {
  if (!mode_name_) {
    const Value mode = get_cloud_mode();
    mode_name_ = mode.is_nil()               ? CLOUD_MODE::UNKNOWN
                 : mode == CLOUD_MODE::CLOUD ? CLOUD_MODE::CLOUD
                                             : CLOUD_MODE::MOBILE;
  }
  // The view points into mode_name_, which is not reassigned once set, so it stays valid as long
  // as this object does.
  return *mode_name_;
}

// Reads the "self_start" key at most once. When init_device_mode has run first, SelfStartInit is
// already true and the value taken from "launcher_start" is returned instead.
bool CloudConfig::is_self_start() {
  if (!SelfStartInit) {
    SelfStart = get_cloud_meta_config()[CONFIG_KEYS::SELF_START].truthy();
    SelfStartInit = true;
  }
  return SelfStart;
}

// Guarantees exactly one added slash at most: "a/b" becomes "a/b/", "a/b/" is unchanged, and an
// empty path becomes "/".
std::string CloudConfig::fix_url(std::string_view path) {
  std::string fixed(path);
  if (fixed.empty() || fixed.back() != '/') fixed += '/';
  return fixed;
}

void CloudConfig::init_config(const Value& given) {
  // An empty or non-table argument means "use the package's own meta". A table with content takes
  // its place in meta_, and from then on get_cloud_meta_config returns that table too.
  const Value meta = given.is_table() && !given.empty() ? given : get_cloud_meta_config();
  meta_ = table_or_empty(meta);
  // A meta that names no mode is treated as mobile here, whereas get_cloud_mode_name reports
  // "unknown" for it.
  CloudGameMode = meta_[CONFIG_KEYS::CLOUD_GAME_MODE].text_or(CLOUD_MODE::MOBILE);
  if (CloudGameMode == CLOUD_MODE::MOBILE) {
    // A refused product stops everything below as well: the log setup is not applied and ODRConfig
    // keeps its earlier value.
    if (!init_device_mode(meta_)) return;
  } else {
    // Outside mobile mode the ids, product, paths and download settings are not read and keep
    // their present values.
    DEBUG_OPTIONS.Debug = meta_[CONFIG_KEYS::CLOUD_DEBUGGABLE].truthy();
    if (DEBUG_OPTIONS.Debug &&
        lists(meta_[CONFIG_KEYS::DEBUG_OPTIONS], DEBUG_OPTIONS_VALUE::RUN_CLOUD_SINGLE))
      DEBUG_OPTIONS.TestRunCloudSingle = true;
  }
  // Must follow both branches, since each of them is what sets DEBUG_OPTIONS.Debug from the new
  // meta.
  apply_debug_mode(DEBUG_OPTIONS.Debug);
  ODRConfig = meta_[CONFIG_KEYS::ODR_CONFIG];
}

// Copies the device settings in a fixed order, with the product check early. When that check
// fails, the four ids above it are already updated while paths, platform, self start and debug
// switches still hold their previous values.
bool CloudConfig::init_device_mode(const Value& meta) {
  CloudGameId = meta[CONFIG_KEYS::CLOUD_GAME_ID].or_if_nil(0);
  CloudGameIdAppleReview = meta[CONFIG_KEYS::CLOUD_GAME_ID_APPLE_REVIEW].or_if_nil(0);
  ProductId = meta[CONFIG_KEYS::GAME_PRODUCT_ID];
  ProductIdAppleReview = meta[CONFIG_KEYS::GAME_PRODUCT_ID_APPLE];
  try {
    // Runs before anything that depends on the product, because its exception is the signal to
    // stop.
    use<Config>().autoconfig("", ProductId);
  } catch (const Error& error) {
    // A product that is not a text ends the derivation here.
    use<Log>().error(kTag, "init_config: ", error.what());
    return false;
  }

  std::string path = meta[CONFIG_KEYS::GAME_RES_SAVE_PATH].text_or("");
  // The path is appended straight to the storage root, so it needs a leading slash. With root
  // "/data/app", "res" becomes "/res" and SaveAssetDir ends up as "/data/app/res/"; an empty path
  // gives "/data/app/".
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  // Without a storage root SaveAssetDir is left alone, so readers have to cope with it being
  // unset.
  if (const auto root = storage_root(meta[CONFIG_KEYS::GAME_RES_PATH_TYPE].text())) {
    SaveAssetDir = fix_url(*root + path);
  }

  PaasPlatform = meta[CONFIG_KEYS::PAAS_PLATFORM];
  DisableDownload = meta[CONFIG_KEYS::DOWNLOAD_DISABLE].truthy();
  // Marking SelfStartInit together with the value matters: otherwise the next is_self_start would
  // overwrite it with the "self_start" key.
  SelfStart = meta[CONFIG_KEYS::LAUNCHER_START_CONFIG].truthy();
  SelfStartInit = true;
  ResourceType = meta[CONFIG_KEYS::RESOURCE_TYPE].text_or(RESOURCE_TYPE::GAME_RES);
  InstallPkgName = meta[CONFIG_KEYS::INSTALL_PKG_NAME];
  AppStoreAppID = meta[CONFIG_KEYS::APPSTORE_APP_ID];
  AppStoreScheme = meta[CONFIG_KEYS::APPSTORE_APP_SCHEME];

  DEBUG_OPTIONS.Debug = meta[CONFIG_KEYS::CLOUD_DEBUGGABLE].truthy();
  // The direct-connect and test settings are read only from a debuggable meta. For any other meta
  // the result is still true, since the derivation has succeeded.
  if (!DEBUG_OPTIONS.Debug) return true;
  const Value ip = meta[CONFIG_KEYS::DIRECT_CONNECT_IP];
  const double port = meta[CONFIG_KEYS::DIRECT_CONNECT_PORT].number_or(0);
  // An address that is not a text is stored as absent instead of being converted.
  DEBUG_OPTIONS.TestCloudServerIP = ip.is_text() ? std::optional(ip.text()) : std::nullopt;
  DEBUG_OPTIONS.TestCloudServerPort = port;
  // Needs both halves: an address with no port gets port 0, which makes this false, and so does a
  // port without an address.
  DEBUG_OPTIONS.cloudStartWithIpEnabled = ip.has_text() && port > 0;
  for (const Value& option : meta[CONFIG_KEYS::DEBUG_OPTIONS].items()) {
    if (option == DEBUG_OPTIONS_VALUE::DISABLE_DOWNLOAD) DEBUG_OPTIONS.TestDisableDownload = true;
    if (option == DEBUG_OPTIONS_VALUE::ENABLE_SCRIPT_PROFILE) DEBUG_OPTIONS.TestEnableScriptProfile = true;
  }
  return true;
}

// Acts only in one direction: a false argument returns at once and leaves the log as it is.
void CloudConfig::apply_debug_mode(bool debug) {
  if (!debug) return;
  const bool debuggable = use<DeviceFeatures>().get_mv_debugable().truthy();
  Log& log = use<Log>();
  log.setup_mv_debugable(debuggable);
  // Two conditions must hold for the log to open, the meta's debuggable flag and the device
  // feature. The device feature alone decides what setup_mv_debugable receives.
  if (debuggable) log.open_log(true);
}

// Only the exact text "external" selects external app-private storage; any other type, an unknown
// one included, falls back to internal storage.
std::optional<std::string> CloudConfig::storage_root(std::string_view path_type) {
  return MivoResModelBase::static_get_storage_path_by_type(sdk(), path_type == RES_PATH_TYPE::EXTERNAL
                                                                      ? STORAGE_TYPE::EXTERNAL_APP_PRIVATE
                                                                      : STORAGE_TYPE::INTERNAL_APP_PRIVATE);
}

// Picks the limit by rank: a forced value first, then the one from update_default_http_kps_limit,
// then HttpKpsLimit. With 500 set as default and nothing forced, the result is 500; after
// update_limit_for_wifi(false) it is 900 on wifi and still 500 on other networks. A forced -1 is
// returned as it is and means unlimited.
double CloudConfig::get_http_kps_limit() {
  if (force_http_kps) return *force_http_kps;
  if (sdk_kps_) {
    // The flag is true at start, so wifi gets no exemption until update_limit_for_wifi(false) is
    // called. The exemption falls back to HttpKpsLimit, not to unlimited.
    const bool on_free_wifi = use<Sysinfo>().network_type_name() == "wifi" && !is_limit_speed_for_wifi;
    if (!on_free_wifi) return *sdk_kps_;
  }
  return HttpKpsLimit;
}

void CloudConfig::force_http_kps_limit(std::optional<double> kps) {
  // Stored before the topic goes out, so a subscriber that asks get_http_kps_limit sees the new
  // value.
  force_http_kps = kps;
  // Only -1 is announced as no limit. An empty optional, which lifts the force, and a value such
  // as 500 both announce the default state, and the topic is published even when nothing changed.
  use<Topics>().publish(CLOUD_TOPIC::TOPIC_LIMIT_STATE_CHANGE,
                        kps == -1.0 ? DOWNLOAD_LIMIT_CONTROL_STATE::STATE_NO_LIMIT
                                    : DOWNLOAD_LIMIT_CONTROL_STATE::STATE_DEFAULT);
}

// Takes effect on the next get_http_kps_limit, unless a forced limit outranks it; no topic is
// published. HttpKpsLimit itself stays at its own value.
void CloudConfig::update_default_http_kps_limit(double kps) { sdk_kps_ = kps; }

void CloudConfig::update_limit_for_wifi(bool flag) { is_limit_speed_for_wifi = flag; }

void CloudConfig::set_remote_urls(const Value& url) {
  // A value without text is logged and dropped, so the last good URLs stay in use.
  if (!url.has_text()) {
    use<Log>().error(kTag, "[set_remote_url] the url is nil!");
    return;
  }
  REMOTE_URLS = url.text();
}

void CloudConfig::update_updating_connect_size_limit(double size) {
  // Zero and negative sizes restore the default of 500 * 1024 * 1024 = 524288000 instead of
  // switching the limit off.
  UPDATING_WITH_CONNECT_LIMIT = size > 0 ? size : kDefaultUpdatingWithConnectLimit;
}

void CloudConfig::set_continue_play_time(const Value& minutes) {
  constexpr Seconds kMinute = std::chrono::minutes(1);
  const std::optional<Seconds> time = maybe_duration(minutes, kMinute);
  // The field is kept in minutes, so the duration is divided by one minute again: 45 minutes are
  // 2700 s, and 2700 / 60 gives 45. Input that yields no duration, zero or a negative time leaves
  // the present value.
  if (time && *time > 0s) FinishDownloadContinuePlayTime = *time / kMinute;
}

void CloudConfig::update_remain_time_templete(const Value& templete) {
  // An empty or missing template is ignored, which keeps the built-in text usable.
  if (templete.has_text()) RemainTimeTemplete = templete.text();
}

// Fixed values go out as constants, while members that can change go out as variables whose
// lambdas read them through this. The exports therefore must not be read after the module is gone.
void CloudConfig::describe(Exports& exports) {
  exports.constant(
      "CLOUD_MODE",
      map({{"CLOUD", CLOUD_MODE::CLOUD}, {"MOBILE", CLOUD_MODE::MOBILE}, {"UNKNOWN", CLOUD_MODE::UNKNOWN}}));
  exports.constant("CLOUD_ENV", map({{"TEST", CLOUD_ENV::TEST},
                                     {"PRODUCT", CLOUD_ENV::PRODUCT},
                                     {"PRE_RELEASE", CLOUD_ENV::PRE_RELEASE}}));
  exports.constant("RES_PATH_TYPE",
                   map({{"INTERNAL", RES_PATH_TYPE::INTERNAL}, {"EXTERNAL", RES_PATH_TYPE::EXTERNAL}}));
  exports.constant("ODR_TYPES", map({{"INSTALL_TIME", ODR_TYPES::INSTALL_TIME},
                                     {"FAST_FOLLOW", ODR_TYPES::FAST_FOLLOW},
                                     {"ON_DEMAND", ODR_TYPES::ON_DEMAND}}));
  exports.constant("ODR_TAG_CONFIG_KEYS",
                   map({{"NAME", ODR_TAG_CONFIG_KEYS::NAME}, {"SIZE", ODR_TAG_CONFIG_KEYS::SIZE}}));
  exports.constant("PAAS_PLATFORM", map({{"VQX", PAAS_PLATFORM::VQX}, {"KESYUN", PAAS_PLATFORM::KESYUN}}));
  exports.constant("RESOURCE_TYPE", map({{"GAME_RES", RESOURCE_TYPE::GAME_RES},
                                         {"ODR", RESOURCE_TYPE::ODR},
                                         {"PACKAGE", RESOURCE_TYPE::PACKAGE}}));
  exports.constant("ACTIVITY_STATE",
                   map({{"ON_START", ACTIVITY_STATE::ON_START}, {"ON_STOP", ACTIVITY_STATE::ON_STOP}}));
  exports.constant("DOWNLOAD_LIMIT_CONTROL_STATE",
                   map({{"STATE_DEFAULT", DOWNLOAD_LIMIT_CONTROL_STATE::STATE_DEFAULT},
                        {"STATE_NO_LIMIT", DOWNLOAD_LIMIT_CONTROL_STATE::STATE_NO_LIMIT}}));
  exports.constant(
      "CLOUD_TOPIC",
      map({{"TOPIC_SCRIPT_CLOSED", CLOUD_TOPIC::TOPIC_SCRIPT_CLOSED},
           {"TOPIC_ACTIVITY_STATE_CHANGED", CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED},
           {"TOPIC_ACTIVITY_STATE_CHANGED_INNER", CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED_INNER},
           {"TOPIC_DOWNLOAD_STATE_CHANGED", CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED},
           {"TOPIC_LIMIT_STATE_CHANGE", CLOUD_TOPIC::TOPIC_LIMIT_STATE_CHANGE}}));
  exports.constant("DEBUG_OPTIONS_VALUE",
                   map({{"DISABLE_DOWNLOAD", DEBUG_OPTIONS_VALUE::DISABLE_DOWNLOAD},
                        {"ENABLE_SCRIPT_PROFILE", DEBUG_OPTIONS_VALUE::ENABLE_SCRIPT_PROFILE},
                        {"RUN_CLOUD_SINGLE", DEBUG_OPTIONS_VALUE::RUN_CLOUD_SINGLE}}));
  // A key added to CONFIG_KEYS in the header reaches readers of this map only when it is added
  // here as well; USE_UDP_MSG_CHANNEL, for one, is not listed.
  exports.constant("CONFIG_KEYS",
                   map({{"CLOUD_GAME_MODE", CONFIG_KEYS::CLOUD_GAME_MODE},
                        {"CLOUD_GAME_ID", CONFIG_KEYS::CLOUD_GAME_ID},
                        {"CLOUD_GAME_ID_APPLE_REVIEW", CONFIG_KEYS::CLOUD_GAME_ID_APPLE_REVIEW},
                        {"CLOUD_ENV", CONFIG_KEYS::CLOUD_ENV},
                        {"CLOUD_DEBUGGABLE", CONFIG_KEYS::CLOUD_DEBUGGABLE},
                        {"GAME_RES_SAVE_PATH", CONFIG_KEYS::GAME_RES_SAVE_PATH},
                        {"GAME_RES_PATH_TYPE", CONFIG_KEYS::GAME_RES_PATH_TYPE},
                        {"GAME_PRODUCT_ID", CONFIG_KEYS::GAME_PRODUCT_ID},
                        {"GAME_PRODUCT_ID_APPLE", CONFIG_KEYS::GAME_PRODUCT_ID_APPLE},
                        {"DIRECT_CONNECT_IP", CONFIG_KEYS::DIRECT_CONNECT_IP},
                        {"DIRECT_CONNECT_PORT", CONFIG_KEYS::DIRECT_CONNECT_PORT},
                        {"DEBUG_OPTIONS", CONFIG_KEYS::DEBUG_OPTIONS},
                        {"ODR_CONFIG", CONFIG_KEYS::ODR_CONFIG},
                        {"PAAS_PLATFORM", CONFIG_KEYS::PAAS_PLATFORM},
                        {"DOWNLOAD_DISABLE", CONFIG_KEYS::DOWNLOAD_DISABLE},
                        {"SELF_START", CONFIG_KEYS::SELF_START},
                        {"RESOURCE_TYPE", CONFIG_KEYS::RESOURCE_TYPE},
                        {"INSTALL_PKG_NAME", CONFIG_KEYS::INSTALL_PKG_NAME},
                        {"APPSTORE_APP_SCHEME", CONFIG_KEYS::APPSTORE_APP_SCHEME},
                        {"APPSTORE_APP_ID", CONFIG_KEYS::APPSTORE_APP_ID},
                        {"LAUNCHER_START_CONFIG", CONFIG_KEYS::LAUNCHER_START_CONFIG}}));

  // A getter and not a constant, because set_continue_play_time can change the number after the
  // exports are described.
  exports.variable("FinishDownloadContinuePlayTime", [this] { return FinishDownloadContinuePlayTime; });
  exports.variable("CloudGamePlayTimeLimit", [this] { return CloudGamePlayTimeLimit; });
  exports.variable("HttpJobCnt", [this] { return HttpJobCnt; });
  exports.constant("DEFAULT_MIN_DOWN_SPEED", DEFAULT_MIN_DOWN_SPEED);
  exports.constant("DEFAULT_MAX_DOWN_SPEED", DEFAULT_MAX_DOWN_SPEED);
  exports.variable("HttpKpsLimit", [this] { return HttpKpsLimit; });
  exports.variable("HttpIntervalLimit", [this] { return HttpIntervalLimit; });
  exports.variable("DownloadSizeFix", [this] { return DownloadSizeFix; });
  exports.variable("ShowProgressByPercent", [this] { return ShowProgressByPercent; });
  exports.variable("READ_BUFFER_SIZE_BYTES", [this] { return READ_BUFFER_SIZE_BYTES; });
  exports.variable("is_limit_speed_for_wifi", [this] { return is_limit_speed_for_wifi; });
  exports.variable("UPDATING_WITH_CONNECT_LIMIT", [this] { return UPDATING_WITH_CONNECT_LIMIT; });
  exports.variable("ShowDownloadCompleteTipsPercent", [this] { return ShowDownloadCompleteTipsPercent; });
  exports.variable("LaunchInstalledPkgTipInterval", [this] { return LaunchInstalledPkgTipInterval; });
  exports.variable("ShowInstallPkgFloaterDelay", [this] { return ShowInstallPkgFloaterDelay; });
  exports.variable("ShowInstallPkgFloaterInterval", [this] { return ShowInstallPkgFloaterInterval; });
  exports.variable("RemainTimeTemplete", [this] { return RemainTimeTemplete; });
  exports.variable("REMOTE_URLS", [this] { return REMOTE_URLS; });
  exports.variable("CloudGameMode", [this] { return CloudGameMode; });
  exports.variable("CloudGameId", [this] { return CloudGameId; });
  exports.variable("CloudGameIdAppleReview", [this] { return CloudGameIdAppleReview; });
  exports.variable("ProductId", [this] { return ProductId; });
  exports.variable("ProductIdAppleReview", [this] { return ProductIdAppleReview; });
  // Wrapped in a Value because the member is optional and may still be unset.
  exports.variable("SaveAssetDir", [this] { return Value(SaveAssetDir); });
  exports.variable("PaasPlatform", [this] { return PaasPlatform; });
  exports.variable("DisableDownload", [this] { return DisableDownload; });
  exports.variable("SelfStart", [this] { return SelfStart; });
  exports.variable("SelfStartInit", [this] { return SelfStartInit; });
  exports.variable("ResourceType", [this] { return ResourceType; });
  exports.variable("InstallPkgName", [this] { return InstallPkgName; });
  exports.variable("AppStoreAppID", [this] { return AppStoreAppID; });
  exports.variable("AppStoreScheme", [this] { return AppStoreScheme; });
  exports.variable("ODRConfig", [this] { return ODRConfig; });
  // Builds the record at the time of reading, so switches turned on later by disable_download or
  // init_config show up.
  exports.variable("DEBUG_OPTIONS", [this] { return DEBUG_OPTIONS.to_value(); });
  exports.variable("force_http_kps", [this] { return Value(force_http_kps); });

  exports.function("init_config", &CloudConfig::init_config);
  exports.function("get_cloud_meta_config", &CloudConfig::get_cloud_meta_config);
  exports.function("get_cloud_mode", &CloudConfig::get_cloud_mode);
  // Copies the view into a string of its own, so the exported result does not depend on
  // mode_name_.
  exports.function("get_cloud_mode_name", [this] { return std::string(get_cloud_mode_name()); });
  exports.function("is_self_start", &CloudConfig::is_self_start);
  exports.function("fix_url", [](std::string path) { return fix_url(path); });
  exports.function("get_http_kps_limit", &CloudConfig::get_http_kps_limit);
  exports.function("force_http_kps_limit", &CloudConfig::force_http_kps_limit);
  exports.function("update_default_http_kps_limit", &CloudConfig::update_default_http_kps_limit);
  exports.function("update_limit_for_wifi", &CloudConfig::update_limit_for_wifi);
  exports.function("set_remote_urls", &CloudConfig::set_remote_urls);
  exports.function("update_updating_connect_size_limit", &CloudConfig::update_updating_connect_size_limit);
  exports.function("set_continue_play_time", &CloudConfig::set_continue_play_time);
  exports.function("update_remain_time_templete", &CloudConfig::update_remain_time_templete);
  exports.function("set_is_splash_btn", &CloudConfig::set_is_splash_btn);
  exports.function("get_is_splash_btn", &CloudConfig::get_is_splash_btn);
  exports.function("set_download_progress_notification_enabled",
                   &CloudConfig::set_download_progress_notification_enabled);
  exports.function("is_download_progress_notification_enable",
                   &CloudConfig::is_download_progress_notification_enable);
  exports.function("update_ab_test_flag", &CloudConfig::update_ab_test_flag);
  exports.function("get_ab_flag", &CloudConfig::get_ab_flag);
  exports.function("is_ab_test_switch_on", &CloudConfig::is_ab_test_switch_on);
  exports.function("disable_download", &CloudConfig::disable_download);
}

}  // namespace vuvodez
