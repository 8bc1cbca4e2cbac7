#include "vuvodez/vendors/services/shortcut.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/services/community_page.h"
#include "vuvodez/vendors/game_activity.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/community.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_shortcut#";
constexpr std::string_view kChannel = "SHORTCUT";
constexpr std::string_view kCommunity = "community";
constexpr std::string_view kMarkerFile = "community_disable_notification_open";
constexpr std::string_view kMarkerText = "mivo sdk auto generate, do not modify!!!";
constexpr std::string_view kIconStartScript =
    R"(window.vuvoDezNotify && window.vuvoDezNotify("community", "shortcut_icon");)";
constexpr std::string_view kLowestAndroidApi = "26";
constexpr std::string_view kLowestIosVersion = "11.0";
constexpr int kSettingsButton = 1;

// The page data of a start, when it is JSON of a non-empty object or array.
Value biz_data_of(const Value& body) {
  if (!body["biz_data"].is_text()) return {};
  const Value data = json::decode(body["biz_data"].text());
  return data.is_table() && !data.empty() ? data : Value();
}

bool is_page_start(const Value& body) {
  return body.is_table() && body["page_type"] == ShortcutVendor::Type::WebView && body["biz_type"].truthy();
}

}  // namespace

ShortcutVendor::ShortcutVendor(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<ShortcutVendor>()) {}

bool ShortcutVendor::is_support_shortcut() {
  if (!is_supported_) is_supported_ = decide_support();
  return *is_supported_;
}

void ShortcutVendor::is_support_cache(const Value& decision) {
  is_supported_ = decision.is_nil() ? std::nullopt : std::optional<bool>(decision.truthy());
}

bool ShortcutVendor::decide_support() {
  Config& config = use<Config>();
  const std::string version = to_text(use<Sysinfo>().os_version());
  if (on_android()) {
    Value activity = use<Sysinfo>().manifest_meta_data("string", "game_start_activity");
    if (!activity.has_text()) {
      activity = config.get_vendor_config_v2(kChannel)["game_start_activity"];
      use<Log>().debug(kTag, "is_support_shortcut from sdkconfig: ", activity);
    }
    if (!activity.has_text() || !config.has_vendor_config("shortcut") ||
        compare_versions(version, kLowestAndroidApi) < 0) {
      return false;
    }
    // Older hosts do not answer.
    if (use<Zuvoze>().sync_call(kChannel, "SYNC_IS_SUPPORT_SHORTCUT", map())["value"].is_false()) {
      use<Log>().debug(kTag, "is_support_shortcut from native: false");
      return false;
    }
    return true;
  }
  if (on_ios())
    return config.has_vendor_config("shortcut") && compare_versions(version, kLowestIosVersion) >= 0;
  return false;
}

void ShortcutVendor::add_shortcut(const Value& params, Callback cb, const Value& option) {
  require(params.is_table(), "add_shortcut needs its parameters");
  // The host answers an addition later, and so do these refusals.
  if (!is_support_shortcut()) {
    return use<HostCalls>().answer_later(
        std::move(cb), {false, SHORTCUT::CODE_NOT_SUPPORT, "system did not suppport shortcut"});
  }
  const Value options = table_or_empty(option);
  if (on_android() && !options["disable_alert"].truthy()) show_hint(params, options);
  if (on_ios()) {
    const std::optional<std::string> url = ios_generator_url(params);
    if (!url) {
      use<Log>().warn(kTag, "sdkconfig shortcut_link is nil");
      return use<HostCalls>().answer_later(
          std::move(cb), {false, SHORTCUT::CODE_ADD_FAIL, "sdkconfig shortcut_link is nil"});
    }
    use<Log>().debug(kTag, "shortcut generator: ", *url);
    params.set(KEY::IOS_FULL_GEN_URL, *url);
  }
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_ADD_SHORTCUT", params, {},
                                    [this, cb](bool succ, const Value& code, const Value& body) {
                                      if (succ) {
                                        cb(true);
                                        return;
                                      }
                                      use<Log>().debug(kTag, "add_shortcut fail:", code, " ", body["msg"]);
                                      cb(false, to_text(code), to_text(body["msg"]));
                                    });
}

void ShortcutVendor::show_hint(const Value& params, const Value& option) {
  const UiStrings& strings = use<UiStrings>();
  const std::string title = strings.getString("shortcut_alert_title", "已尝试添加到桌面");
  const std::string name =
      params["title"].is_nil() ? strings.getString("shortcut_str", "快捷方式") : to_text(params["title"]);
  const Value dialog =
      map({{"title", title},
           {"message", concat(strings.getString("shortcut_alert_tips", "请在桌面上查看是否成功添加“"), name,
                              strings.getString("shortcut_alert_tips2",
                                                "”，如果添加失败请跳转到设置启用“桌面快捷方式”权限。"))},
           {"buttons", list({strings.getString("shortcut_alert_confirm", "我知道了"),
                             strings.getString("shortcut_alert_setting", "跳转到设置")})},
           {"style", "orvani"},
           {"is_open_from_webview", option["is_open_from_webview"]}});
  use<Modal>().open(title, dialog, [this](const Value& index) {
    if (index == kSettingsButton) use<Permission>().openSetting(map());
  });
}

std::optional<std::string> ShortcutVendor::ios_generator_url(const Value& params) {
  const Value link = use<Config>().get_vendor_config_v2(kChannel)[KEY::IOS_SHORTCUT_LINK];
  if (link.is_nil()) return std::nullopt;
  const auto text_of = [](const Value& value) { return value.is_nil() ? std::string() : to_text(value); };
  // Not escaped here: the whole link is escaped as a value of the query.
  const std::string scheme =
      concat(to_text(link), "shortcut?biz_type=", text_of(params["biz_type"]),
             "&page_type=", text_of(params["page_type"]), "&id=", text_of(params["id"]));
  const std::string query = url::urlencode2(map({{"sc_title", text_of(params["title"])},
                                                 {"sc_icon", text_of(params["ios_icon_url"])},
                                                 {"sc_scheme", scheme}}));
  return concat(text_of(params["ios_gen_url"]), "?", query);
}

void ShortcutVendor::start_game_activity(const Value& direct) {
  vuvodez::start_game_activity(sdk(), kChannel, map({{"direct_start_game_activity", direct}}),
                               is_gateway_inited_, kTag);
}

bool ShortcutVendor::update_shortcut_config(const Value& item) {
  if (!item.is_table()) return false;
  if (item["disable_notification_open"].is_true()) {
    use<FileSystem>().writefile(kMarkerFile, kMarkerText);
  } else {
    use<StorageGuard>().remove(use<File>().to_fullpath(kMarkerFile), "shortcut marker");
  }
  return true;
}

void ShortcutVendor::apply_configuration() {
  update_shortcut_config(use<Community>().get_config_from_cc_h5res(kCommunity));
}

void ShortcutVendor::init(const VendorOptions& opt, const Callback& cb) {
  Log& log = use<Log>();
  if (is_initialised_) {
    log.debug(kTag, "shortcut had inited");
    cb(true);
    return;
  }
  is_initialised_ = true;
  opt_ = opt;
  log.debug(kTag, "shortcut vendor start init!");
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::INITED, [this] { is_gateway_inited_ = true; });
  topics.subscribe(topic::quarvel::LOGIN, [this] { is_logged_in_ = true; });
  topics.subscribe(topic::quarvel::LOGOUT, [this] {
    is_logged_in_ = false;
    use<Community>().clear_shortcut_webview_data();
  });
  topics.subscribe(topic::tesh::GET_PLAYER_TOKEN, [this] { use<Community>().save_shortcut_webview_data(); });
  use<Zuvoze>().register_event_cb(kChannel,
                                  [this](const Value& type, const Value& body) { on_event(type, body); });

  const Value item = use<Community>().get_config_from_cc_h5res(kCommunity);
  update_shortcut_config(item);
  if (!item.is_table() && !use<ConfigCenter>().is_data_inited()) {
    topics.subscribe(topic::config_center::DATA_INITED, [this] { apply_configuration(); });
  }
  cb(true);
}

void ShortcutVendor::on_event(const Value& type, const Value& body) {
  if (!type.has_text()) return use<Log>().warn(kTag, "evnet_type is invalid");
  if (type == "EVT_ON_SHORTCUT_OPEN") return on_icon_start(body);
  if (type == "EVT_ON_NOTIFICATION_OPEN") on_notification_start(body);
}

void ShortcutVendor::on_icon_start(const Value& body) {
  if (!is_page_start(body)) return;
  const std::string biz_type = to_text(body["biz_type"]);
  const Value source = map({{"open_type", "shortcut_icon"}, {"biz_data", biz_data_of(body)}});
  if (biz_type == kCommunity) {
    if (!is_logged_in_ || !use<Profile>().get_player_token().has_text()) {
      return use<Log>().debug(kTag, "community shortcut start before the role's token, dropped");
    }
    source.set("call_js_script", kIconStartScript);
  }
  Community& pages = use<Community>();
  if (use<WebView>().is_opened()) {
    if (biz_type == kCommunity && pages.is_opened_biz(biz_type))
      pages.call_js(biz_type, kIconStartScript, false);
    return;
  }
  pages.open_shortcut_webview(biz_type, map({{"from_source_data", source}}));
}

void ShortcutVendor::on_notification_start(const Value& body) {
  if (!is_page_start(body) || body["biz_type"] != kCommunity) return;
  const Value biz_data = biz_data_of(body);
  const Value params =
      map({{"local_params", map({{"from_source", "shortcut"}})},
           {"from_source_data", biz_data.is_nil() ? Value() : map({{"biz_data", biz_data}})}});
  use<CommunityPage>().notification_open(params);
}

void ShortcutVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("Type", map({{"WebView", Type::WebView}}));
  exports.constant("KEY", map({{"IOS_SHORTCUT_LINK", KEY::IOS_SHORTCUT_LINK},
                               {"IOS_FULL_GEN_URL", KEY::IOS_FULL_GEN_URL}}));
  exports.function("is_support_shortcut", &ShortcutVendor::is_support_shortcut);
  exports.function("is_support_cache", &ShortcutVendor::is_support_cache);
  exports.function("add_shortcut", &ShortcutVendor::add_shortcut);
  exports.function("start_game_activity", &ShortcutVendor::start_game_activity);
  exports.function("update_shortcut_config", &ShortcutVendor::update_shortcut_config);
}

}  // namespace vuvodez
