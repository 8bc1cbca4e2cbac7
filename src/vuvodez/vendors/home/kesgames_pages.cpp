#include "vuvodez/vendors/home/kesgames_pages.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/home/qk_pc.h"
#include "vuvodez/vendors/home/skyrel_v2.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#pages";
constexpr std::string_view kUserCenterPage = "kesgames_user_center";
constexpr std::string_view kCommunityPage = "kesgames_bbs";
constexpr std::string_view kCustomPage = "kesgames_custom";
constexpr std::string_view kCustomerServicePage = "kesgames_customer_service";
constexpr std::string_view kChannelPreferences = "cn.zq.gamesdk.pref";

}  // namespace

// --- User centre ---

bool KesgamesPages::has_user_center() {
  if (use<KesgamesConfig>().is_orvani_baipai()) return false;
  if (on_windows()) return use<QkPc>().is_official_channel_id();
  if (use<FacadeServices>().is_scan_pkg()) return false;
  if (on_ios()) return true;
  return use<PackageInfo>().get_pkg_info()["qk_channel_id"] == KesgamesConfig::CONSTANTS::OV_CHANNEL_ID;
}

void KesgamesPages::open_user_center(const Value& screen_orientation) {
  if (use<PackageInfo>().get_pkg_info()[PKG_INFO_KEY::KEY_SKYREL].has_text()) {
    return use<SkyrelV2>().show_user_center();
  }
  open_webview(settings().home_user_center_url, screen_orientation, kUserCenterPage);
}

// --- Community and other pages ---

std::string KesgamesPages::community_base() const {
  return concat("https://", to_text(use<Config>().get_config(config_key::PRODUCT).or_else("")),
                settings().home_community_domain);
}

void KesgamesPages::show_bbs(const Value& screen_orientation, const Value& path, const Value& options) {
  if (bbs_url_) return open_bbs(*bbs_url_, screen_orientation, path, options);
  const std::string base = community_base();
  use<HttpClient>().get(base + "/api/get_bbs_url", map({{"acceptable", CT_JSON}}),
                        [this, base, screen_orientation, path, options](const Value& response) {
                          const Value body = response["body"];
                          if (body["code"] == 0 && body["bbs_url"].has_text()) {
                            bbs_url_ = body["bbs_url"].text();
                            return open_bbs(*bbs_url_, screen_orientation, path, options);
                          }
                          if (body.has("code")) {
                            use<Log>().warn(kTag, "no community url, code: ", body["code"],
                                            ", message: ", body["message"]);
                          } else {
                            use<Log>().warn(kTag, "no community url, status: ", response["status"]);
                          }
                          open_bbs(base, screen_orientation, path, options);
                        });
}

void KesgamesPages::open_bbs(std::string url, const Value& screen_orientation, const Value& path,
                             const Value& options) {
  if (!path.is_nil()) url = append_url_path(url, path.text());
  open_webview(concat(url, "#client=", name_of(os())), screen_orientation, kCommunityPage, options);
}

void KesgamesPages::show_url(const Value& url, const Value& screen_orientation,
                             const Value& close_event_data) {
  if (!url.has_text()) return use<Log>().warn(kTag, "show_url url is empty!");
  open_webview(url, screen_orientation, close_event_data.or_else(kCustomPage));
}

std::string KesgamesPages::append_url_path(std::string_view url, std::string_view path) const {
  if (path.empty()) {
    use<Log>().warn(kTag, "append_url_path: no path for ", url);
    return std::string(url);
  }
  const size_t query = url.find('?', 1);
  std::string_view base = url.substr(0, query);
  const std::string_view rest = query == std::string_view::npos ? "" : url.substr(query);
  if (base.ends_with('/')) base.remove_suffix(1);
  return concat(base, path, rest);
}

// --- Customer service ---

Value KesgamesPages::custom_service_config() {
  return use<ConfigCenter>().record(NAMESPACE::USERCENTER_CN)["config"]["customer_service"];
}

bool KesgamesPages::uses_channel_service() { return custom_service_config()["use_qk"].is_true(); }

void KesgamesPages::open_custom_service(const Value& params) {
  const Value given = table_or_empty(params);
  if (uses_channel_service()) {
    if (on_windows()) return use<Log>().warn(kTag, "windows is not support custom_service");
    return use<Zuvoze>().cast(kKesgamesChannel, "CAST_CUSTOM_SERVICE", given, {});
  }
  std::string url = to_text(custom_service_config()["url"].or_else(settings().home_customer_relay_url));
  // In ascending order of the keys, and encoded: a role name may hold "&" or "#".
  for (const Value::Entry& entry : given.sorted_entries()) {
    const Value& value = entry.value;
    if (!entry.key.is_text() || !(value.is_text() || value.is_number() || value.is_bool())) continue;
    url = url_append_params(url, url::escape(entry.key.text()), url::escape(to_text(value)));
  }
  open_webview(url, given["orientation"], kCustomerServicePage);
}

void KesgamesPages::offer_custom_service(const Value& params, Callback cb) {
  if (on_windows() && uses_channel_service()) {
    cb(false, CUSTOM_SERVICE::CODE_NOT_SUPPORT, "不支持客服接口");
    return;
  }
  custom_service(params);
  cb(true);
}

// --- Opening and hearing a page ---

void KesgamesPages::open_webview(const Value& url, const Value& screen_orientation,
                                 const Value& close_event_data, const Value& options) {
  const Value token = use<Gateway>().user_info()["ptoken"].or_else(use<Kesgames>().get_auth_info()["ptoken"]);
  const Value startup_data = map({{"pkg_info", use<PackageInfo>().get_pkg_info()},
                                  {"qk_token", token},
                                  {"vuvodez_ver", use<PackageMeta>().get_sdk_version_name("VUVODEZ")}});
  const Value injection = map();
  for (const std::string& host : settings().home_page_hosts) {
    injection.set(host, map({{"startupData", startup_data}}));
  }
  const Value page_options = map({{"compactMode", true},
                                  {"closeEventData", close_event_data},
                                  {"screen_orientation", screen_orientation}});
  page_options.update(options);
  use<Log>().debug(kTag, "open ", url, ", options: ", page_options);
  // Only this page's own messages count.
  use<WebView>().open(url, injection, page_options,
                      Callback([this](const Value& message) { on_page_message(message); }), {});
}

void KesgamesPages::on_page_message(const Value& message) {
  const Value type = message["args"]["type"];
  if (type != "logout" && type != "bind_succ") return;
  set_ov_guest_bind_state();
  use<Gateway>().logout({});
}

void KesgamesPages::set_ov_guest_bind_state() {
  if (on_android()) {
    const Value mark = map({{"type", 3}, {"account", use<Gateway>().user_info()["account"]}});
    SPKeyStore(sdk(), std::string(kChannelPreferences), "cn.zq.gamesdk.guestBindInfo")
        .set(json::encode(mark));
  } else if (on_ios()) {
    SPKeyStore(sdk(), std::string(kChannelPreferences), "Q4SDKAccountGuestBindInfoKey")
        .set("Q4SDKAccountGuestBindHasPhone");
  }
}

void KesgamesPages::describe(Exports& exports) {
  exports.function("can_show_user_center", can_show_user_center);
  exports.function("show_user_center", show_user_center);
  exports.function("open_user_center", &KesgamesPages::open_user_center);
  exports.function("show_bbs", &KesgamesPages::show_bbs);
  exports.function("show_url", &KesgamesPages::show_url);
  exports.function("custom_service", custom_service);
  exports.function("show_custom_service", show_custom_service);
  exports.function("set_ov_guest_bind_state", &KesgamesPages::set_ov_guest_bind_state);
  exports.function("append_url_path_for_test", [this](const std::string& url, const Value& path) {
    return append_url_path(url, path.is_nil() ? std::string() : to_text(path));
  });
}

}  // namespace vuvodez
