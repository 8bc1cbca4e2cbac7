#include "vuvodez/vendors/login/skyrel_account.h"

#include <array>
#include <optional>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/vendor_proxy.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_skyrel_acc#";

struct Api {
  std::string_view name;
  std::string_view path;
};

constexpr std::array<Api, 4> kApis{{
    {"getServiceTicket", "apiZindra/client/getServiceTicket"},
    {"login", "m"},
    {"auth", "api/completion"},
    {"upgrade", "m"},
}};

std::string host_of(const std::string& url) { return url::parse(url).host.value_or(""); }

}  // namespace

SkyrelAccount::SkyrelAccount(Sdk& sdk)
    : AccountVendor(sdk, "SKYREL", operations_of<SkyrelAccount>(), {Ability::kAccount}),
      url_base_(settings().account_pages_url),
      host_(host_of(url_base_)),
      query_(sdk, "OFFICIAL_QUERY", kTag) {}

void SkyrelAccount::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  query_.get();
  if (opt["url_base"].has_text()) {
    url_base_ = opt["url_base"].text();
    host_ = host_of(url_base_);
  }
  Topics& topics = use<Topics>();
  if (use<CdnConfig>().get_current_cdn_config().is_table()) {
    update_url_base();
  } else {
    topics.subscribe(topic::quarvel::GLOBAL_CDN_CONFIG_SUCC, on_url_base_change_);
  }
  topics.subscribe(config_changed_topic(config_key::REGION), on_url_base_change_);
  topics.subscribe(topic::LOGIN_DONE, on_login_done_);
  cb(true);
}

void SkyrelAccount::update_url_base() {
  const Value entry = use<CdnConfig>().get_current_cdn_config();
  if (!entry.is_table()) return;
  if (entry["skyrel_center"].has_text()) url_base_ = entry["skyrel_center"].text();
  host_ = host_of(url_base_);
}

std::string SkyrelAccount::get_api(const Value& api) const {
  std::string path = api.text();
  for (const Api& entry : kApis) {
    if (entry.name == path) path = entry.path;
  }
  const std::array<Value, 2> parts{url_base_, path};
  return url::uri_join(Args(parts.data(), parts.size()));
}

bool SkyrelAccount::can_auto_login() {
  return !use<Official>().get_last_login().empty() && query_.get()["access_token"].has_text();
}

// Without the umbrella's proxy nothing says what the login is for, so it counts as a login.
void SkyrelAccount::login(const Value& /*ext*/) {
  const bool binding = opt_.proxy() && opt_.proxy()->proxy_login_type == "bind";
  if (!binding && can_auto_login()) return report(PageCallback{query_.get()});
  waiting_.start();
}

void SkyrelAccount::on_login_done(const Value& message) {
  const std::optional<PageCallback> callback = PageCallback::of_message(settings(), message, "skyrel");
  if (!callback) return;
  if (!waiting_.take()) return use<Log>().warn(kTag, "a callback address while no login waits, ignored");
  if (!callback->is_complete()) return opt_.auth_listener(false, callback->failure());
  query_.set(callback->query);
  report(*callback);
}

void SkyrelAccount::report(const PageCallback& callback) const {
  opt_.auth_listener(true, callback.login_result(type_name()), map());
}

bool SkyrelAccount::login_fail(const Value& status, const Value& last_login_params,
                               const Callback& /*fail_cb*/) {
  if (is_access_token_invalid(status, last_login_params)) {
    use<Log>().warn(kTag, "the access token was refused, status: ", status);
    query_.remove();
  }
  return false;
}

void SkyrelAccount::logout(const Value& /*manual*/) {
  waiting_.cancel();
  query_.remove();
  opt_.logout_listener(map());
}

void SkyrelAccount::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("is_access_token_invalid", &is_access_token_invalid);
  exports.function("get_api", &SkyrelAccount::get_api);
  exports.function("open_login_webview", &SkyrelAccount::open_login_webview);
  exports.function("upgrade", &SkyrelAccount::upgrade);
  exports.variable("url_base", [this] { return url_base_; });
  exports.variable("host", [this] { return host_; });
}

}  // namespace vuvodez
