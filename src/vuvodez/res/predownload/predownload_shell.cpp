/*
 * Runs a reservation package from SDK start to game launch as a chain of callbacks. vm_init stores
 * the host's parameters and reply, then starts Init; the INITED topic leads to vm_login, and a
 * successful acquire opens the activity page. The page's load event and a timer then compete to
 * start the download, with is_first_downloading_ letting one of them through. is_logined_ decides
 * whether a login is repeated and whether a closed page comes back, so it has to change before the
 * calls that trigger those callbacks. params_ is read long after vm_init returns, whenever the
 * page is opened.
 */
#include "vuvodez/res/predownload/predownload_shell.h"

#include <utility>

#include "vuvodez/account/overseas/overseas_login.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/res/predownload/predownload_res.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/predownload/predownload.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "predownload#vuvodez_predownload";
constexpr std::string_view kNamespace = "predownload";
constexpr std::string_view kConfirmationKey = "LAST_PREDOWNLOAD_STORAGE";
constexpr std::string_view kActivityKeyTemplate = "${brand}_predownload_${game_id}";
// Compared with a counter that starts at 1, so 20 retries follow the first failed attempt.
constexpr int kMaxInitRetries = 20;
// Pause before logging in again after a failed acquire or a logout.
constexpr Seconds kRetryLogin{1};
// How long after the acquire the download waits for the page's load event before it starts without
// it.
constexpr Seconds kDownloadFallback{3};

// The parameters of `vm_init`, besides "sdk_list".
namespace CONFIG_KEYS {
constexpr std::string_view GAME_PRODUCT_ID = "game_product_id";
constexpr std::string_view SDK_SERVER_ENV = "sdk_server_env";
constexpr std::string_view DEBUGGABLE = "debuggable";
constexpr std::string_view URL = "url";
constexpr std::string_view URL_RES_KEY = "url_res_key";
constexpr std::string_view ORIENTATION = "orientation";
constexpr std::string_view OVERSEAS = "overseas";
constexpr std::string_view OPTIONS = "options";
}  // namespace CONFIG_KEYS

}  // namespace

// The store is JSON because the confirmation is a table of two fields, not a plain text.
PredownloadShell::PredownloadShell(Sdk& sdk)
    : Module(sdk), confirmation_(sdk, std::string(kConfirmationKey), {.is_json = true, .permanent = false}) {}

// The same mode goes under both keys, so the two run modes never differ when set from here.
void PredownloadShell::set_run_mode(std::string_view mode) {
  use<PackageInfo>().set_predownload_game_mode(
      map({{"cloud_game_runmode", mode}, {"pkg_game_runmode", mode}}));
}

void PredownloadShell::stat(std::string_view action, std::string_view biztype, std::string_view bizresult,
                            const Value& extra) {
  // The default extra is nil and gives a new table. The priority flag is set afterwards, so it
  // wins over a field of the same name in extra.
  const Value params = extra.is_table() ? extra : map();
  params.set("is_priority_high", true);
  use<Stat>().stat_bizid(action, biztype, bizresult, params);
}

// --- Start ---

void PredownloadShell::vm_init(const Value& params, Callback cb) {
  use<Zuvoze>();  // Reads the package meta file.
  // Stored before anything starts, because the INITED handler and the page code read reply_ and
  // params_ from later callbacks.
  reply_ = std::move(cb);
  params_ = table_or_empty(params);
  debug_ = params_[CONFIG_KEYS::DEBUGGABLE].is_true();
  // The host's own debug flag is consulted only when the caller asked for debugging, and the log
  // is opened only when both agree.
  if (debug_) {
    const bool host_debug = use<DeviceFeatures>().get_mv_debugable().truthy();
    use<Log>().setup_mv_debugable(host_debug);
    if (host_debug) use<Log>().open_log(true);
  }
  use<Config>().set_config(config_key::APP_VERSION_UPDATE_CHECK, true);
  set_run_mode(kShellMode);
  use<ConfigCenter>().add_init_namespace(kNamespace);
  const Value env = params_[CONFIG_KEYS::SDK_SERVER_ENV].has_text() ? params_[CONFIG_KEYS::SDK_SERVER_ENV]
                                                                    : Value("release");
  // Only an absent value becomes true; an explicit false is passed on as it is.
  const Value overseas =
      params_[CONFIG_KEYS::OVERSEAS].is_nil() ? Value(true) : params_[CONFIG_KEYS::OVERSEAS];
  Init& init = use<Init>();
  init.config(params_[CONFIG_KEYS::GAME_PRODUCT_ID], map({{"open_log", debug_},
                                                          {"env", env},
                                                          {"overseas", overseas},
                                                          {"open_app_version_update_check", true}}));
  // The subscription comes before init.init(), so an outcome published while that call is still
  // running is heard.
  if (!std::exchange(hears_inited_, true))
    init.subscribe(topic::quarvel::INITED, [this](Args result) { on_quarvel_inited(result); });
  init.quarvel(table_or_empty(params_["sdk_list"]), listeners());
  init.init();
}

// result is (succeeded, code, message). Success replies to the host and goes on to the login;
// failure replies too and then schedules another attempt, so the host can get several failure
// replies before a success.
void PredownloadShell::on_quarvel_inited(Args result) {
  if (result[0].truthy()) {
    is_qv_inited_ = true;
    native_reply::notify(reply_, native_reply::SUCC, "init succ", map({{"vm", kShellMode}}));
    // The option is injected before vm_login, which follows at once.
    if (use<Config>().get_config(config_key::MULTI_REGIONS_ENABLED).is_true()) {
      use<OverseasLogin>().inject_webview_options(map({{"disable_backkey_press", true}}));
    }
    return vm_login();
  }
  // The host gets a code and a message even if the failure carries none: a nil code becomes FAIL
  // and an empty message "init failed".
  const Value code = result[1].is_nil() ? Value(native_reply::FAIL) : result[1];
  native_reply::notify(reply_, native_reply::FAIL, result[2].has_text() ? result[2] : Value("init failed"),
                       map({{"code", code}, {"vm", kShellMode}}));
  use<Log>().warn(kTag, "init failed:", result[1], ", msg:", result[2]);
  // Once an initialisation has succeeded, a later failure is reported but not retried. Otherwise
  // the retries end when the counter reaches 21, which is the 21st failure in a row.
  if (is_qv_inited_ || current_init_retry_times_ > kMaxInitRetries) return;
  // The counter doubles as the delay in seconds and grows when the timer fires: the first retry
  // waits 1 s, the second 2 s, the twentieth 20 s, 210 s of waiting in total.
  use<Timer>().once(Seconds(current_init_retry_times_), [this] {
    ++current_init_retry_times_;
    use<Init>().init();
  });
}

// Builds the callbacks handed to Init before it starts. Together they keep the login going: a
// cancel, a failed acquire and a logout each lead back to vm_login.
Value PredownloadShell::listeners() {
  // Captures just `this` and is copied into the listeners that use it, so it outlives this call.
  // is_logined_ is tested when the timer fires, not when it is set, so an acquire that succeeds
  // within that second suppresses the extra login.
  const auto login_later = [this] {
    use<Timer>().once(kRetryLogin, [this] {
      if (!is_logined_) vm_login();
    });
  };
  return map(
      {{"auth_listener", Callback([this](Args result) {
          // A cancelled login is started again at once, without the one-second pause. Other
          // results are just logged here; the acquire listener handles the retry.
          if (!result[0].truthy() && result[1] == OFFICIAL_ERR_CODES::CODE_LOGIN_CANCEL) return vm_login();
          use<Log>().info(kTag, "auth: ", result[0], " ", result[1], " ", result[2]);
        })},
       {"acquire_listener", Callback([this, login_later](Args result) {
          if (!result[0].truthy()) return login_later();
          is_logined_ = true;
          // The watch is set before the page opens, so a load event that arrives early is not
          // missed.
          watch_page();
          open_webview(map());
          use<Timer>().once(kDownloadFallback, [this] {
            // The exchange lets either this timer or the page watch start the download, whichever
            // comes first. The flag is not cleared again, so a second login does not start another
            // download this way; the exported start_download does not look at it.
            if (!std::exchange(is_first_downloading_, true)) start_download();
          });
        })},
       {"logout_listener", Callback([login_later] { login_later(); })},
       {"exit_listener", Callback([this](const Value& succ) { use<Log>().info(kTag, "exit: ", succ); })}});
}

// Runs from a topic or a timer, so a package without a login vendor is logged, not thrown into the frame
// loop.
void PredownloadShell::vm_login() {
  try {
    use<Gateway>().acquire_token(Value(), Value());
  } catch (const Error& error) {
    use<Log>().error(kTag, "the shell cannot log in: ", error.what());
  }
}

// The download starts once the page has loaded, or by the fallback timer.
void PredownloadShell::watch_page() {
  Topics& topics = use<Topics>();
  // The old watch is removed while page_watch_ still holds it, since unsubscribing needs that same
  // callback. Without this, a second acquire before the page has loaded would leave two watches
  // subscribed.
  if (page_watch_) topics.unsubscribe(topic::WEBVIEW_LIFE_CYCLE, page_watch_);
  page_watch_ = [this](const Value& event) {
    // Events of other types leave the watch in place.
    if (to_text(event["type"]) != "1") return;
    // One event of type 1 is enough, so the watch removes itself before it starts the download.
    use<Topics>().unsubscribe(topic::WEBVIEW_LIFE_CYCLE, page_watch_);
    if (!std::exchange(is_first_downloading_, true)) start_download();
  };
  topics.subscribe(topic::WEBVIEW_LIFE_CYCLE, page_watch_);
}

// --- The activity page ---

Value PredownloadShell::get_config_from_cc_h5res() {
  const Value webview = use<ConfigCenter>().get_config(kNamespace)["config"]["predownload"]["webview"];
  // Anything but a table counts as not configured, so a malformed entry does not reach the
  // callers.
  return webview.is_table() ? webview : Value();
}

// Layers the options so that the later source wins: old_options, the shell's fixed values, the
// host's OPTIONS, then remote_options. For example, a hide_close_btn of false in old_options
// becomes true here, false again if the host's options say so, and finally whatever the remote
// options hold.
Value PredownloadShell::merge_webview_options(const Value& old_options, const Value& remote_options) {
  const Value options = table_or_empty(old_options);
  options.set("use_fragment", true);
  options.set("hide_close_btn", true);
  options.set("use_cutout", false);
  options.set("disable_backkey_press", true);
  // Set before the two loops, so a screen_orientation in the host's or the remote options replaces
  // it.
  options.set("screen_orientation", params_[CONFIG_KEYS::ORIENTATION].has_text()
                                        ? params_[CONFIG_KEYS::ORIENTATION]
                                        : Value("portrait"));
  for (const auto& [key, value] : table_or_empty(params_[CONFIG_KEYS::OPTIONS]).entries())
    options.put(key, value);
  for (const auto& [key, value] : table_or_empty(remote_options).entries()) options.put(key, value);
  return options;
}

// Picks the resource that may hold a local copy of the page. An explicit URL_RES_KEY wins;
// otherwise the key is built from a brand and the game id. An empty result makes open_webview load
// the url directly.
Value PredownloadShell::activity_res_key() {
  if (params_[CONFIG_KEYS::URL_RES_KEY].has_text()) return params_[CONFIG_KEYS::URL_RES_KEY];
  Value brand;
  if (use<Config>().get_config(config_key::MULTI_REGIONS_ENABLED).is_true()) {
    const Value entry = use<CdnConfig>().get_current_cdn_config();
    // With several regions the brand depends on the CDN entry, so no key can be built until there
    // is one.
    if (!entry.is_table()) return {};
    brand = entry["ext"]["skyrel_info"]["brand"];
    if (!brand.has_text()) brand = "zindra";
  } else if (!use<PackageInfo>().get_pkg_info()["skyrel"].has_text()) {
    // Reached for a single-region package whose info has no "skyrel" text; with such a text there
    // is no key.
    brand = "orvani";
  } else {
    return {};
  }
  const std::string game_id = to_text(use<PackageMeta>().get_game_id());
  // With brand "orvani" and game id "g12" the key is "orvani_predownload_g12".
  return replace_all(replace_all(kActivityKeyTemplate, "${brand}", brand.text()), "${game_id}", game_id);
}

// Finds the page's address and options, then opens either the url itself or a downloaded copy of
// it. The copy is looked up asynchronously, so the page may open after this method has returned.
void PredownloadShell::open_webview(const Value& options) {
  const Value config = table_or_empty(get_config_from_cc_h5res());
  // The remote config can replace the page's address; the host's URL is the fallback.
  const Value url = config["url"].has_text() ? config["url"] : params_[CONFIG_KEYS::URL];
  if (!url.has_text()) return use<Log>().warn(kTag, "open failed, config url is not ready");
  const Value merged =
      merge_webview_options(use<Web>().get_fill_default_options(table_or_empty(options)), config["options"]);
  const Value hosts = list();
  for (const std::string& host : settings().predownload_hosts) hosts.push(host);

  const Value infos = use<OfflinePages>().get_url_infos_from_cache(url.text(), std::nullopt);
  // Three cases skip the resource lookup and open the url as given: the cache's entry has a
  // different url or none, the entry asks for the remote resource, or the remote config disables
  // local ones.
  const bool is_local = infos["url"] != url;
  if (is_local || infos["use_remote_res"].truthy() || config["disable_local_res"].is_true()) {
    return open_at(url, merged, hosts);
  }
  const Value key = activity_res_key();
  if (!key.has_text()) return open_at(url, merged, hosts);
  use<Resources>().get_res({}, key, [this, url, merged, hosts](Args answer) {
    const Value local = answer[1]["local_url"];
    // A successful answer is not enough: the path must be present and the file must still exist,
    // or the page is loaded from its url.
    if (answer[0].truthy() && local.has_text() && use<File>().is_file_exists(local.text())) {
      hosts.push(local);
      return open_at(concat("file://", local), merged, hosts);
    }
    open_at(url, merged, hosts);
  });
}

void PredownloadShell::open_at(const Value& url, const Value& options, const Value& hosts) {
  use<Web>().open_webview_with_options(
      url, hosts, map(), options, [] {},
      [this] {
        // The login state is read after the second has passed, so a logout in between keeps the
        // page closed. Reopening goes through open_webview with empty options, so the config is
        // read and the address chosen afresh.
        use<Timer>().once(Seconds(1), [this] {
          if (is_logined_) open_webview(map());
        });
      });
}

void PredownloadShell::start_download() {
  // The result is (succeeded, detail). A failure reports the detail as update_info_exist, a
  // success with a truthy detail is a finished download, and a success without one had nothing to
  // fetch and sends no statistic.
  use<PredownloadRes>().start_download([this](Args result) {
    if (!result[0].truthy()) {
      use<Log>().warn(kTag, "start_download failed");
      return stat("predownload_download_finish", "1", "0", map({{"update_info_exist", result[1]}}));
    }
    if (result[1].truthy()) {
      use<Log>().warn(kTag, "download finish");
      return stat("predownload_download_finish", "1", "1");
    }
    use<Log>().info(kTag, "nothing to download");
  });
}

void PredownloadShell::start_game_from_webview() {
  // Stored before the game is started, so is_confirmed_to_finish already answers true when the
  // game's activity takes over. The timestamp is in seconds.
  confirmation_.set(map({{"is_start_game", true}, {"timestamp", use<ServerTime>().system_ms() / 1000}}));
  stat("predownload_transform_confirm", "2", "1");
  start_game();
}

// The presence of a record is the confirmation; its fields are not examined.
bool PredownloadShell::is_confirmed_to_finish() { return !confirmation_.get().is_nil(); }

Value PredownloadShell::get_res_state() { return use<PredownloadRes>().get_res_state(); }

void PredownloadShell::start_game() { use<PredownloadVendor>().start_game_activity(); }

void PredownloadShell::stat_finish() { stat("predownload_transform_finish", "3", "1"); }

void PredownloadShell::logout() {
  // Cleared before the page closes, because the close callback reopens the page while this flag is
  // set, and the delayed login runs only when it is not.
  is_logined_ = false;
  use<WebView>().close();
  use<Gateway>().logout(Value());
}

void PredownloadShell::describe(Exports& exports) {
  exports.constant("PREDOWNLOAD_NAMESPACE", kNamespace);
  exports.constant("RES_PREDOWNLOAD_ACTIVITY", kActivityKeyTemplate);
  exports.constant("ACTION", map({{"DOWNLOAD_FINISH", "predownload_download_finish"},
                                  {"TRANSFORM_CONFIRM", "predownload_transform_confirm"},
                                  {"TRANSFORM_FINISH", "predownload_transform_finish"}}));
  exports.constant("CONFIG_KEYS", map({{"GAME_PRODUCT_ID", CONFIG_KEYS::GAME_PRODUCT_ID},
                                       {"SDK_SERVER_ENV", CONFIG_KEYS::SDK_SERVER_ENV},
                                       {"DEBUGGABLE", CONFIG_KEYS::DEBUGGABLE},
                                       {"URL", CONFIG_KEYS::URL},
                                       {"URL_RES_KEY", CONFIG_KEYS::URL_RES_KEY},
                                       {"ORIENTATION", CONFIG_KEYS::ORIENTATION},
                                       {"OVERSEAS", CONFIG_KEYS::OVERSEAS},
                                       {"OPTIONS", CONFIG_KEYS::OPTIONS}}));
  // Exposed through a lambda because debug_ gets its value in vm_init; a constant would keep the
  // value it had at registration.
  exports.variable("DEBUG_OPTIONS", [this] { return map({{"Debug", debug_}}); });
  exports.function("vm_init", &PredownloadShell::vm_init);
  exports.function("vm_login", &PredownloadShell::vm_login);
  exports.function("start_game_from_webview", &PredownloadShell::start_game_from_webview);
  exports.function("is_confirmed_to_finish", &PredownloadShell::is_confirmed_to_finish);
  exports.function("is_finish_predownload", &PredownloadShell::is_finish_predownload);
  exports.function("get_res_state", &PredownloadShell::get_res_state);
  exports.function("logout", &PredownloadShell::logout);
  exports.function("open_webview", &PredownloadShell::open_webview);
  exports.function("start_download", &PredownloadShell::start_download);
  exports.function("start_game", &PredownloadShell::start_game);
  exports.function("stat_finish", &PredownloadShell::stat_finish);
  exports.function("merge_webview_options", &PredownloadShell::merge_webview_options);
  exports.function("get_config_from_cc_h5res", &PredownloadShell::get_config_from_cc_h5res);
  exports.function("get_save_storeage", [this] { return get_save_storeage().to_value(); });
}

}  // namespace vuvodez
