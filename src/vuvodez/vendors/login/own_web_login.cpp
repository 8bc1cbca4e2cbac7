#include "vuvodez/vendors/login/own_web_login.h"

#include <optional>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/xor_cipher.h"
#include "vuvodez/vendors/login/page_callback.h"

namespace vuvodez {
namespace {

constexpr std::string_view kCloseData = "oauth";
constexpr int kHttpOk = 200;

}  // namespace

OwnWebLogin::OwnWebLogin(Sdk& sdk)
    : AccountVendor(sdk, "MIVO", operations_of<OwnWebLogin>(), {Ability::kAccount}) {}

void OwnWebLogin::init(const VendorOptions& opt, const Callback& cb) {
  require(opt.record().is_table(), "opt should be table");
  const Value record = opt.record();
  if (record["type"].is_nil()) record.set("type", "webview");
  if (record["hide_email_login"].is_nil()) record.set("hide_email_login", false);
  opt_ = opt;
  Topics& topics = use<Topics>();
  topics.subscribe(topic::URL_OPEN_V2, on_url_open_);
  topics.subscribe(topic::LOGIN_DONE, on_login_done_);
  topics.subscribe(topic::WEBVIEW_CLOSE, on_page_closed_);
  cb(true);
}

std::string OwnWebLogin::redirect_uri(std::string_view viewer) const {
  Config& config = use<Config>();
  return concat(config.get_config("launcher").text(), "/oauth/mivo/", config.get_config("os").text(), "/",
                viewer);
}

void OwnWebLogin::login(const Value& /*ext*/) {
  const std::string viewer = opt_["type"].text_or("webview");
  const Crypt& crypt = use<Crypt>();
  const std::string nonce = crypt.base64encode(crypt.randomkey());
  const std::string address =
      url::url_query(concat(use<Config>().get_config("id"), "/o/oauth2/v1/auth"),
                     map({{"response_type", "token"},
                          {"client_id", use<Config>().get_config(config_key::PRODUCT)},
                          {"nonce", nonce},
                          {"redirect_uri", redirect_uri(viewer)},
                          {"scope", "profile"},
                          {"state", "login"},
                          {"login_hint", "CLEAN"},
                          {"v", 2}}));
  nonce_.set(nonce);
  type_ = viewer;
  if (viewer == "browser") return void(use<Sysinfo>().open_url(address));
  open_webview(address);
}

void OwnWebLogin::open_webview(const Value& url) {
  const Crypt& crypt = use<Crypt>();
  const std::string private_key = crypt.randomkey();
  const Value query = map({{"secret", crypt.base64encode(crypt.dhexchange(private_key))}});
  use<HttpClient>().get(
      url::url_query(concat(use<Config>().get_config("id"), "/app/api/v1/gen_ticket"), query),
      map({{"acceptable", CT_JSON}}),
      [this, private_key, url](const Value& response) { on_ticket(response, private_key, url); });
}

void OwnWebLogin::on_ticket(const Value& response, const std::string& private_key, const Value& url) {
  const Value body = response["body"];
  if (response["status"] != kHttpOk || body["code"] != 0) return fail(EC_OAUTH_FAILED, "oauth failed");
  const Crypt& crypt = use<Crypt>();
  const std::optional<std::string> server_public = crypt.base64decode(body["secret"].text());
  const std::optional<std::string> enciphered = crypt.base64decode(body["ticket"].text());
  const std::optional<std::string> shared =
      server_public ? crypt.dhsecret(*server_public, private_key) : std::nullopt;
  if (!enciphered || !shared || shared->empty()) return fail(EC_OAUTH_FAILED, "oauth failed");

  const std::string ticket = XORCipher(*shared).decrypt(*enciphered);
  const Value startup_data =
      map({{"mivo_ticket", crypt.base64encode(ticket)}, {"hide_email_login", opt_["hide_email_login"]}});
  const Value injection =
      map({{settings().default_domain, map({{"transparent", true}, {"startupData", startup_data}})}});
  use<WebView>().open(url, injection, map({{"compactMode", true}, {"closeEventData", kCloseData}}),
                      Callback(), Callback());
}

void OwnWebLogin::examine(const Value& address) {
  const std::optional<PageCallback> callback = PageCallback::of_url(settings(), address.text());
  if (!callback || callback->query.empty()) return;
  const Value& query = callback->query;
  if (query["_platform"] == "mivo" && callback->is_complete()) {
    return check_token(callback->access_token(), query["nonce"]);
  }
  last_token_ = {};
  const Value failure = callback->failure(EC_OAUTH_FAILED, EC_OAUTH_ERROR_CALLBACK_URL);
  opt_.auth_listener(false, failure);
}

// A redirect without the nonce of this device's login in progress may come from any link that opens the app.
void OwnWebLogin::check_token(const Value& token, const Value& nonce) {
  const Value expected = nonce_.get();
  if (!expected.has_text() || !nonce.is_text() || !same_secret(expected.text(), nonce.text())) {
    return fail(EC_NONCE_ERROR, "nonce error");
  }
  nonce_.remove();
  last_token_ = token;
  opt_.auth_listener(true, map({{"platform", type_name()}, {"ptoken", token}, {"guest", false}}), map());
}

void OwnWebLogin::on_page_closed(const Value& event) {
  if (type_ == "browser" || event["args"] != kCloseData) return;
  type_ = "browser";
  fail(EC_USER_CANCEL, "user canceled");
}

void OwnWebLogin::fail(int code, const Value& msg) {
  last_token_ = {};
  opt_.auth_listener(false, map({{"code", code}, {"msg", msg}}));
}

void OwnWebLogin::logout(const Value& callback) {
  if (callback.is_callback()) callback.callback()();
  opt_.logout_listener(map());
}

void OwnWebLogin::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("open_webview", &OwnWebLogin::open_webview);
  exports.function("has_token", &OwnWebLogin::has_token);
  exports.constant("EC_OAUTH_FAILED", EC_OAUTH_FAILED);
  exports.constant("EC_USER_CANCEL", EC_USER_CANCEL);
  exports.constant("EC_OAUTH_ERROR_CALLBACK_URL", EC_OAUTH_ERROR_CALLBACK_URL);
  exports.constant("EC_NONCE_ERROR", EC_NONCE_ERROR);
  exports.constant("MIVO_DEFAULT_OPT", map({{"type", "webview"}, {"hide_email_login", false}}));
}

}  // namespace vuvodez
