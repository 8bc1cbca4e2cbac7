#include "vuvodez/vendors/services/helvix.h"

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "helvix#";
constexpr std::string_view kKey = "HELVIX";
constexpr std::string_view kCloseEvent = "helvix_webview_close";
constexpr int kSuccess = 2000000;
constexpr int kHttpOk = 200;

}  // namespace

Helvix::Helvix(Sdk& sdk)
    : Vendor(sdk, std::string(kKey), operations_of<Helvix>(), {Ability::kCustomService}) {}

void Helvix::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  if (!std::exchange(is_following_, true)) {
    const auto setting = [this](LoginState state) -> Callback { return [this, state] { state_ = state; }; };
    Topics& topics = use<Topics>();
    topics.subscribe(topic::quarvel::LOGIN, setting(LoginState::kAccount));
    topics.subscribe(topic::quarvel::LOGOUT, setting(LoginState::kNone));
    topics.subscribe(topic::quarvel::PLAYER_ONLINE, setting(LoginState::kRole));
    topics.subscribe(topic::quarvel::PLAYER_OFFLINE, setting(LoginState::kAccount));
  }
  cb(true);
}

std::string Helvix::endpoint() {
  const Value from_cdn = use<CdnConfig>().get_current_cdn_config()["helvix"];
  if (from_cdn.has_text()) return from_cdn.text();
  const Value packaged = use<Zuvoze>().get_sdk_info(kKey)["meta"]["url"];
  if (packaged.has_text()) return packaged.text();
  return settings().help_center_url;
}

Value Helvix::player_description() {
  Config& config = use<Config>();
  const Session& session = use<Session>();
  const Value account = table_or_empty(use<UserCenter>().user_info());
  const Crypt& crypt = use<Crypt>();
  return map({{"nonce", crypt.base64encode(crypt.randomkey())},
              {"gameId", use<PackageMeta>().get_game_id()},
              {"language", config.get_config("lang")},
              {"region", config.get_config("district")},
              {"platform", name_of(os())},
              {"deviceId", use<Sysinfo>().pzdid()},
              {"publishArea", config.get_config("publish_area").or_if_nil("")},
              {"accountToken", account["token"].or_if_nil("")},
              {"accountId", account["openId"].or_if_nil("")},
              {"serverId", session.USER_INFO.get("server").or_if_nil("")},
              {"roleId", session.PLAYER_INFO.get("player_id").or_if_nil("")},
              {"roleName", session.PLAYER_INFO.get("player_name").or_if_nil("")}});
}

void Helvix::show_custom_service(const Value& params, const Callback& cb) {
  const Value body = map(
      {{"appCode", "sdk"}, {"reqTime", use<ServerTime>().time()}, {"loginType", static_cast<int>(state_)}});
  body.update(player_description());
  // The signature covers exactly the text that is sent.
  const std::string text = json::encode(body).value_or("{}");
  const std::string signature = use<Md5>().sumhexa(concat(text, settings().help_center_sign_key));
  const std::string url = endpoint();
  const Value options = map({{"acceptable", CT_JSON}, {"headers", map({{"signature", signature}})}});
  const Value given = table_or_empty(params);
  use<HttpClient>().post(url, options, CT_JSON, text, [this, url, given, cb](const Value& response) {
    const Value reply = response["body"];
    if (response["status"] != kHttpOk || !reply["state"].is_table()) {
      cb(false, response["status"], "http error");
      return;
    }
    if (reply["state"]["code"] != kSuccess) {
      cb(false, to_text(reply["state"]["code"]), to_text(reply["state"]["msg"]));
      return;
    }
    const Value page_url = reply["result"]["helpCenterDomain"];
    if (!page_url.has_text()) {
      use<Log>().warn(kTag, "the help centre named no page");
      cb(false, kHttpOk, "http error");
      return;
    }
    open_page(page_url, url, given);
    cb(true);
  });
}

void Helvix::open_page(const Value& page_url, const std::string& endpoint_url, const Value& params) {
  const Value startup_data = player_description();
  const Value injection = map();
  for (const std::string& address : {page_url.text(), endpoint_url}) {
    if (const auto host = url::parse(address).host) {
      injection.set(*host, map({{"transparent", false}, {"startupData", startup_data}}));
    }
  }
  const Value options = map({{"compactMode", true},
                             {"screen_orientation", params["orientation"]},
                             {"closeEventData", kCloseEvent},
                             {"enable_toolbar", params["enable_toolbar"].or_if_nil(false)},
                             {"toolbar_theme", params["toolbar_theme"].or_if_nil("light_bottom")}});
  Topics& topics = use<Topics>();
  topics.subscribe(topic::WEBVIEW_JSARGS, on_page_message_);
  topics.subscribe(topic::WEBVIEW_CLOSE, on_page_close_);
  use<WebView>().open(page_url, injection, options, {}, {});
}

void Helvix::forget_page_topics(std::string_view event) {
  use<Log>().debug(kTag, "help centre ", event);
  Topics& topics = use<Topics>();
  if (event == "page close") return topics.unsubscribe(topic::WEBVIEW_CLOSE, on_page_close_);
  topics.unsubscribe(topic::WEBVIEW_JSARGS, on_page_message_);
}

}  // namespace vuvodez
