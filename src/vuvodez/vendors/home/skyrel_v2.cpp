#include "vuvodez/vendors/home/skyrel_v2.h"

#include <algorithm>
#include <utility>

#include "vuvodez/account/history/skyrel_config.h"
#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/carrier/kes_datapkg.h"
#include "vuvodez/vendors/home/app_auth.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_skyrel_v2#";
constexpr std::string_view kAutoLogin = "account.loginWithServiceTicket";
constexpr std::string_view kRefreshToken = "account.refresh.token";
constexpr std::string_view kTypeStart = "TYPE_START";
constexpr std::string_view kTypeQuick = "TYPE_QUICK";
constexpr std::string_view kScanLogin = "qrcode";
constexpr int kNoAutoLoginRecord = 74000001;
constexpr double kRefreshAhead = 3600;
constexpr Seconds kDelayWhenDue = 1s;

struct PageInfo {
  std::string_view key;
  std::string_view path;
};

PageInfo info_of(int page) {
  constexpr PageInfo kPages[] = {{"login", "m#/start"},
                                 {"quick_login", "m#/quick"},
                                 {"phone_auth", "m#/sign/phoneAuth"},
                                 {"account", "m/account#/"}};
  return kPages[page];
}

}  // namespace

SkyrelV2::SkyrelV2(Sdk& sdk)
    : AccountVendor(sdk, "SKYREL_V2", operations_of<SkyrelV2>(), {Ability::kAccount}) {
  h5_url_base_ = settings().skyrel_pages_url;
  api_url_base_ = settings().skyrel_api_url;
}

void SkyrelV2::load() {
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  url_query_ = concat("?ver=1.0&df=json&cver=", pkg_info["versions"]["code_version"], "&os=", pkg_info["os"]);
}

void SkyrelV2::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<ConfigCenter>().subscribe(NAMESPACE::USERCENTER_CN, on_config_);
  SkyrelConfig& config = use<SkyrelConfig>();
  if (config.get_skyrel_h5_api_host().has_text()) h5_url_base_ = config.get_skyrel_h5_api_host().text();
  if (config.get_skyrel_api_host().has_text()) api_url_base_ = config.get_skyrel_api_host().text();
  use<SkyrelHistory>().init();
  use<Topics>().subscribe(topic::quarvel::ACQUIRE_FAILED, on_acquire_failed_);
  cb(true);
}

void SkyrelV2::on_config_changed(const Value& record) {
  use<Log>().debug(kTag, "usercenter_cn changed, version: ", record["version"]);
}

std::string SkyrelV2::api_url(std::string_view api) const {
  return concat(api_url_base_, "/", api, url_query_);
}

std::string SkyrelV2::brand() { return use<SkyrelConfig>().get_skyrel_brand(); }

// --- Login ---

void SkyrelV2::exec_login(Callback cb) {
  use<QualityLog>().commit_action_main("sk2_login_invoke");
  pending_ = std::move(cb);
  if (can_auto_login()) return auto_login();
  show_login_page();
}

void SkyrelV2::finish(Values results) {
  const Callback pending = std::exchange(pending_, {});
  reported_ = Value();
  pending.apply(results);
}

bool SkyrelV2::can_auto_login() {
  const Value record = use<SkyrelHistory>().get_auth_info();
  if (on_windows() && record["loginType"] == kScanLogin) return false;
  if (!record["serviceTicket"].has_text()) return false;
  auto_login_record_ = record;
  return true;
}

void SkyrelV2::auto_login() {
  if (auto_login_record_.is_nil()) {
    use<QualityLog>().commit_action_fail_main("sk2_st_login_end", {}, kNoAutoLoginRecord,
                                              "END_TIME_LOGIN_DATA is empty, somethins wrong!");
    return show_login_page();
  }
  st_login(
      auto_login_record_,
      [this](bool ok, const Value& record) {
        if (!ok) return show_login_page();
        finish({true, record["skyrelToken"], brand()});
      },
      true);
}

void SkyrelV2::st_login(const Value& auth_info, Callback cb, bool loading_visable) {
  if (loading_visable) use<Loading>().show();
  use<QualityLog>().commit_action_main("sk2_st_login_begin");
  // A sign-in attempt: what a logout or an account switch overtakes stores no login and refreshes none.
  const SessionScope::Mark attempt = use<SessionScope>().mark();
  use<UserCenterProtocol>().post_to(
      api_url(kAutoLogin), kAutoLogin, map({{"serviceTicket", auth_info["serviceTicket"]}}),
      [this, auth_info, cb, loading_visable, attempt](bool ok, const Value& data_or_code, const Value& msg) {
        if (loading_visable) use<Loading>().dismiss();
        if (!ok) {
          use<QualityLog>().commit_action_fail_main("sk2_st_login_end", {}, data_or_code, msg);
          cb(false, data_or_code, msg);
          return;
        }
        const Value record = table_or_empty(data_or_code);
        record.set("accountOs", auth_info["accountOs"]);
        if (use<SessionScope>().lasts(attempt, SessionScope::Bound::kSignIn)) {
          use<SkyrelHistory>().update(record);
          schedule_refresh(record);
        }
        cb(true, record);
        use<QualityLog>().commit_action_succ_main("sk2_st_login_end", {}, map({{"brand", brand()}}));
      });
}

void SkyrelV2::show_login_page() {
  if (!use<SkyrelHistory>().get_list().empty()) return open_page(Page::kQuickLogin);
  open_page(is_phone_auth_supported() ? Page::kPhoneAuth : Page::kLogin);
}

bool SkyrelV2::is_phone_auth_supported() {
  const auto is_phone_auth = [](const Value& item) {
    return to_upper(item["type"].text()) == KesDataPkg::AUTH_VENDOR_NAME;
  };
  bool offered = false;
  for (const Value& item : get_login_items({}).items()) offered = offered || is_phone_auth(item);
  bool configured = false;
  const Value raw = use<ConfigCenter>().record(NAMESPACE::USERCENTER_CN)["config"]["loginItems"];
  for (const Value& item : raw.items()) configured = configured || is_phone_auth(item);
  return offered && configured;
}

Value SkyrelV2::startup_data() {
  const Value data = map();
  use<SkyrelConfig>().fill_start_up_data(data);
  return data;
}

Value SkyrelV2::injection(bool debug) {
  const Value data = startup_data();
  const Value hosts = transparent_injection(settings().skyrel_hosts, data);
  for (const std::string& host : use<SkyrelConfig>().get_white_hosts()) {
    hosts.set(host,
              debug ? map({{"startupData", data}}) : map({{"transparent", true}, {"startupData", data}}));
  }
  if (debug) {
    for (const Value& host : debug_hosts_.items()) hosts.set(host.text(), map({{"startupData", data}}));
  }
  return hosts;
}

void SkyrelV2::open_page(Page page) {
  const PageInfo info = info_of(static_cast<int>(page));
  const std::string url = concat(h5_url_base_, "/", info.path);
  if (page == Page::kAccount) return show(url, false);
  use<QualityLog>().commit_action_main("sk2_show_h5_login", info.key);
  open_login_page(url);
}

// Closed without an account, or dropped by the queue unshown, the page ends the pending login.
void SkyrelV2::open_login_page(const Value& url) {
  is_login_page_open_ = true;
  const Callback ended = [this] {
    is_login_page_open_ = false;
    if (pending_ && !reported_["skyrelToken"].has_text()) finish({false});
  };
  show(url, false, ended, ended);
}

bool SkyrelV2::refuses_stranger(const Callback& cb) {
  if (own_pages_.admit(cb)) return false;
  use<Log>().warn(kTag, "a login page's call while no page of ours is open; refused");
  return true;
}

void SkyrelV2::show(const Value& url, bool debug, Callback on_closed, Callback on_dropped) {
  const Value options = page_options();
  Callback on_close = own_pages_.opening(options, std::move(on_closed), std::move(on_dropped));
  use<WebView>().open(url, injection(debug), options, {}, std::move(on_close));
}

Value SkyrelV2::page_options() {
  return map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", true}});
}

void SkyrelV2::h5_callback_login_finish(const Value& login_result, Callback cb) {
  // A report from none of our pages would plant its account in the history for the next automatic login.
  if (refuses_stranger(cb)) return;
  if (!login_result.is_table()) return use<Log>().warn(kTag, "h5_callback_login_finish without a result");
  const Value record = login_result["data"];
  reported_ = record;
  const Value type = login_result["type"];
  if (type == kTypeStart) {
    if (!record["skyrelToken"].has_text()) {
      reported_ = Value();
      return use<Log>().warn(kTag, "h5_callback_login_finish without an account token");
    }
    if (on_windows() && record["loginType"] == kScanLogin) {
      refreshes_.advance();  // That login's token is not refreshed here, and neither is the one before.
      return use<SkyrelHistory>().update_auth_info(record);
    }
    use<SkyrelHistory>().update(record);
    schedule_refresh(record);
    if (!pending_) return use<Log>().error(kTag, "h5 callback to native, native cb is nil");
    use<QualityLog>().commit_action_succ_main("sk2_h5_login_end", {}, map({{"brand", brand()}}));
    finish({true, record["skyrelToken"], brand(), record["accountOs"]});
  } else if (type == kTypeQuick) {
    st_login(
        record,
        [this, cb](bool ok, const Value& data_or_code, const Value& msg) {
          if (!ok) {
            // The page stays open, and its close must not take this account for a login. One that has
            // closed meanwhile ends the login here.
            reported_ = Value();
            if (!is_login_page_open_ && pending_) finish({false});
            return bridge_response::fail_callback(cb, data_or_code, msg);
          }
          finish({true, data_or_code["skyrelToken"], brand()});
          bridge_response::succ_callback(cb, map());
        },
        false);
  } else {
    reported_ = Value();
  }
}

// --- Token refresh ---

void SkyrelV2::schedule_refresh(const Value& record) {
  refreshes_.advance();
  const double expiry = read_finite(record["skyrelTokenTimeout"]).value_or(0) / 1000;
  const Seconds delay =
      bounded_delay(expiry - static_cast<double>(use<ServerTime>().time()) - kRefreshAhead, kDelayWhenDue);
  use<Log>().debug(kTag, "token refresh in ", delay.count(), " s");
  use<Timer>().once(delay, [this, chain = refreshes_.mark()] {
    if (chain.is_current()) refresh(chain);
  });
}

void SkyrelV2::refresh_token() {
  refreshes_.advance();
  refresh(refreshes_.mark());
}

void SkyrelV2::refresh(const Generation::Mark& chain) {
  const Value record = use<SkyrelHistory>().get_auth_info();
  if (!record.is_table()) return use<Log>().info(kTag, "no login to refresh");
  use<UserCenterProtocol>().post_to(
      api_url(kRefreshToken), kRefreshToken, map({{"token", record["skyrelToken"]}}),
      [this, chain, record](bool ok, const Value& data_or_code, const Value& msg) {
        if (!chain.is_current()) return;
        if (!ok) return use<Log>().warn(kTag, "refresh token failed, code: ", data_or_code, ", msg: ", msg);
        record.set("skyrelToken", data_or_code["skyrelToken"]);
        record.set("skyrelTokenTimeout", data_or_code["skyrelTokenTimeout"]);
        use<SkyrelHistory>().update_auth_info(record);
        schedule_refresh(record);
      });
}

// --- Logout ---

void SkyrelV2::exec_logout(Callback cb) {
  refreshes_.advance();
  use<SkyrelHistory>().delete_auth_info();
  cb(true, map());
}

void SkyrelV2::logout(const Value& manual) { exec_logout(manual.callback()); }

// --- App authorisations ---

void SkyrelV2::login(const Value&) { native_login(); }

void SkyrelV2::native_login() {
  const std::string nonce = use<Crypt>().base64encode(use<Crypt>().randomkey());
  use<Zuvoze>().login("KESGAMES", map({{"nonce", nonce}}));
  use<QualityLog>().commit_action_main("sk2_login_method_begin", "kesgames");
}

void SkyrelV2::login_with(const Value& login_type, const Value& pass_ext, Callback cb) {
  if (!login_type.has_text()) return;
  const std::string name = to_upper(login_type.text());
  const Value ext = table_or_empty(pass_ext);
  const Callback answer = [this, cb, name](bool ok, const Value& token_or_code, const Value& msg,
                                           const Value& result) {
    if (ok) {
      use<QualityLog>().commit_action_succ_main("sk2_login_method_end", name);
      return bridge_response::succ_callback(cb, map({{"token", token_or_code}}));
    }
    use<QualityLog>().commit_action_fail_main("sk2_login_method_end", name, token_or_code, msg);
    bridge_response::fail_callback(cb, token_or_code, msg, result["ext_info"]);
  };
  if (name == Bazaro::AUTH_VENDOR_NAME) {
    use<Bazaro>().authorize(ext, answer);
  } else if (name == Bix::AUTH_VENDOR_NAME) {
    use<Bix>().authorize(ext, answer);
  } else if (name == KesDataPkg::AUTH_VENDOR_NAME) {
    use<KesDataPkg>().phone_login(ext, answer);
  } else {
    return use<Log>().warn(kTag, "unknown login type: ", name);
  }
  use<QualityLog>().commit_action_main("sk2_login_method_begin", name);
}

// --- Page calls ---

Value SkyrelV2::get_login_items(Callback cb) {
  const Value record = use<ConfigCenter>().record(NAMESPACE::USERCENTER_CN);
  Value items = list();
  if (record.is_nil()) {
    items.push(map({{"type", "mobile"}}));
  } else {
    for (const Value& item : record["config"]["loginItems"].items()) {
      if (item["type"].is_nil()) continue;
      const std::string type = to_upper(to_text(item["type"]));
      if (type == Bazaro::AUTH_VENDOR_NAME && !use<Bazaro>().is_installed()) continue;
      if (type == Bix::AUTH_VENDOR_NAME && !use<Bix>().is_installed()) continue;
      if (type == KesDataPkg::AUTH_VENDOR_NAME && !use<KesDataPkg>().get_current_carrier_name().truthy())
        continue;
      items.push(item);
    }
  }
  bridge_response::succ_callback(cb, items);
  return items;
}

Value SkyrelV2::get_login_history(Callback cb) {
  if (refuses_stranger(cb)) return list();  // The entries hold every remembered account's token and ticket.
  std::vector<Value> entries;
  for (const Value& entry : use<SkyrelHistory>().get_list().items()) entries.push_back(entry);
  const auto key = [](const Value& entry) { return concat(entry["accountOs"], entry["uid"]); };
  std::sort(entries.begin(), entries.end(), [&](const Value& a, const Value& b) { return key(a) < key(b); });
  const Value history = list();
  for (const Value& entry : entries) history.push(entry);
  bridge_response::succ_callback(cb, history);
  return history;
}

void SkyrelV2::delete_history(const Value& key) {
  if (!refuses_stranger({})) use<SkyrelHistory>().remove(key);
}

void SkyrelV2::get_config_from_center(Callback cb) {
  bridge_response::succ_callback(cb, use<ConfigCenter>().get_config(NAMESPACE::USERCENTER_CN));
}

// --- User centre and debugging ---

void SkyrelV2::show_user_center() {
  if (use<SkyrelHistory>().get_auth_info()["loginType"] == kScanLogin) {
    return use<Log>().info(kTag, "a scan login has no user center");
  }
  open_page(Page::kAccount);
}

void SkyrelV2::open_test_url(const Value& url) { open_login_page(url); }

void SkyrelV2::debug_add_web_host(const Value& new_host) {
  if (new_host.has_text()) debug_hosts_.push(new_host);
}

void SkyrelV2::debug_show_h5() {
  if (debug_url_.empty()) return;
  show(debug_url_, true);
}

void SkyrelV2::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("exec_login", &SkyrelV2::exec_login);
  exports.function("exec_logout", &SkyrelV2::exec_logout);
  exports.function("logout", [this](const Value& cb) { logout(cb); });
  // Without a type, the page's callback comes first.
  exports.function("login", [this](const Value& login_type, const Value& pass_ext, const Value& cb) {
    if (refuses_stranger(login_type.is_callback() ? login_type.callback() : cb.callback())) return;
    if (login_type.is_nil() || login_type.is_callback()) return native_login();
    login_with(login_type, pass_ext, cb.callback());
  });
  exports.function("show_user_center", &SkyrelV2::show_user_center);
  exports.function("open_user_center", &SkyrelV2::show_user_center);
  exports.function("refresh_token", &SkyrelV2::refresh_token);
  exports.function("h5_callback_login_finish", &SkyrelV2::h5_callback_login_finish);
  exports.function("get_login_items", &SkyrelV2::get_login_items);
  exports.function("get_login_history", &SkyrelV2::get_login_history);
  exports.function("delete_history", &SkyrelV2::delete_history);
  exports.function("get_config_from_center", &SkyrelV2::get_config_from_center);
  exports.function("open_test_url", &SkyrelV2::open_test_url);
  exports.function("debug_set_web_url", &SkyrelV2::debug_set_web_url);
  exports.function("debug_add_web_host", &SkyrelV2::debug_add_web_host);
  exports.function("debug_clear_new_host_table", &SkyrelV2::debug_clear_new_host_table);
  exports.function("debug_show_h5", &SkyrelV2::debug_show_h5);
  exports.constant("API", map({{"auto_login", kAutoLogin},
                               {"refresh_token", kRefreshToken},
                               {"login", "m#/start"},
                               {"quick_login", "m#/quick"},
                               {"account", "m/account#/"},
                               {"phone_auth", "m#/sign/phoneAuth"}}));
}

}  // namespace vuvodez
