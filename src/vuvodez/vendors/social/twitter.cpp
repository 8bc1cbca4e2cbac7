#include "vuvodez/vendors/social/twitter.h"

#include <optional>

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/login/page_callback.h"
#include "vuvodez/vendors/social/share_calls.h"
#include "vuvodez/vendors/social/social.h"
#include "vuvodez/vendors/vendor_proxy.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_twitter#";
constexpr std::string_view kChannel = "TWITTER";
constexpr OutsideApp kApp{"com.twitter.android", "twitter://"};
constexpr std::string_view kDirectMessageScreen = "com.twitter.app.dm.DMActivity";
constexpr std::string_view kComposerScreen = "com.twitter.composer.ComposerActivity";

}  // namespace

Twitter::Twitter(Sdk& sdk)
    : AccountVendor(sdk, "TWITTER_LOGIN", operations_of<Twitter>(), {Ability::kAccount, Ability::kShare}),
      query_(sdk, "OFFICIAL_QUERY_TWITTER", kTag) {}

void Twitter::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<Topics>().subscribe(topic::LOGIN_DONE, on_login_done_);
  use<Zuvoze>().cast(kChannel, "CAST_INIT", table_or_empty(opt["config"]));
  cb(true);
}

void Twitter::login(const Value& /*ext*/) {
  const bool binding = opt_.proxy() && opt_.proxy()->proxy_login_type == "bind";
  if (const Value query = query_.get(); !binding && query.truthy()) return report(query);
  waiting_.start();
}

void Twitter::on_login_done(const Value& message) {
  const std::optional<PageCallback> callback = PageCallback::of_message(settings(), message, "twitter");
  if (!callback) return;
  if (!waiting_.take()) return use<Log>().warn(kTag, "a callback address while no login waits, ignored");
  if (!callback->is_complete()) return opt_.auth_listener(false, callback->failure());
  query_.set(callback->query);
  report(callback->query);
}

void Twitter::report(const Value& query) const {
  opt_.auth_listener(true, map({{"platform", type_name()}, {"ptoken", query["access_token"]}}), map());
}

void Twitter::logout(const Value& /*manual*/) {
  waiting_.cancel();
  query_.remove();
  opt_.logout_listener(map());
}

bool Twitter::login_fail(const Value& status, const Value& last_login_params, const Callback& /*fail_cb*/) {
  use<Log>().warn(kTag, "TWITTER.login_fail status:", status);
  if (is_access_token_invalid(status, last_login_params)) query_.remove();
  return false;
}

bool Twitter::is_share_support() { return use<ShareCalls>().has_app(kApp); }

void Twitter::share(const Value& params, const Value& /*chunk*/, const Callback& cb) {
  params.set("ios_white_list", list({kChannel}));
  params.set("package_name", kApp.package);
  const std::string_view screen =
      params["platform"] == SHARE_PLATFORM::twitter_share_timeline ? kDirectMessageScreen : kComposerScreen;
  if (use<Sysinfo>().can_resolve_activity(kApp.package, screen)) params.set("package_activity_name", screen);
  use<Social>().share(SHARE_PLATFORM::system_share, params, cb);
}

void Twitter::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("is_access_token_invalid", &is_access_token_invalid);
}

}  // namespace vuvodez
