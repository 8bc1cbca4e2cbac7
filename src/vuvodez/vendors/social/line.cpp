#include "vuvodez/vendors/social/line.h"

#include "vuvodez/libs/url.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/app_store.h"
#include "vuvodez/vendors/social/share_calls.h"

namespace vuvodez {
namespace {

constexpr OutsideApp kApp{"jp.naver.line.android", "line://"};
constexpr ShareRefusal kNotOnThisOs{SHARE::CODE_PLATFORM_NOT_SUPPORT, "not support share platform"};
constexpr ShareRefusal kNotInstalled{SHARE::CODE_APP_NOT_INSTALL, "app not install"};

}  // namespace

// It has the ACCOUNT operations without declaring the ability.
LineVendor::LineVendor(Sdk& sdk)
    : BridgeLoginVendor(sdk, "LINE", operations_of<LineVendor>(), {Ability::kShare}) {}

void LineVendor::login(const Value& /*ext*/) {
  // On Windows the store is not read, so each login signs in afresh.
  const Value stored = on_windows() ? Value() : current_user_.get();
  stored["token"].truthy() ? report(stored) : sign_in();
}

void LineVendor::logout(const Value& /*manual*/) {
  current_user_.remove();
  sign_out();
}

bool LineVendor::login_fail(const Value& status, const Value& /*last_login_params*/,
                            const Callback& /*fail_cb*/) {
  if (!is_access_token_invalid(status)) return false;
  // Forgotten before sign_in(), so that a later login() cannot pick the refused token up again.
  current_user_.remove();
  sign_in();
  return true;
}

void LineVendor::on_signed_in(const Value& info, const Value& ext_params) {
  // The channel id comes with ext_params, not with info. It is stored too, because a later login()
  // reports from this record alone.
  const Value user =
      map({{"clientId", ext_params["channelId"]}, {"token", info["token"]}, {"userId", info["pid"]}});
  current_user_.set(user);
  report(user);
}

void LineVendor::report(const Value& user) const {
  report_login({{"ptoken", json_text(user)}, {"uid", user["userId"]}});
}

bool LineVendor::is_share_support() { return use<Sysinfo>().can_open_url(kApp.scheme).truthy(); }

void LineVendor::share(const Value& params, const Value& /*chunk*/, const Callback& cb) {
  // Tested before the app, so that a PC hears of the platform and not of a missing app.
  if (on_windows()) return kNotOnThisOs(cb);
  if (!is_share_support()) return kNotInstalled(cb);
  if (const Value image = leading_image(params); image.truthy())
    return share_image(image["data"], params["message"], cb);

  const Value text = params["message"].or_else(params["content_url"]);
  if (!text.truthy()) return ShareCalls::kNothingToShare(cb);
  // Something was given here, but it holds no text, hence a different code from the line above.
  if (!text.has_text()) return ShareCalls::kTextEmpty(cb);
  use<ShareCalls>().open_link("line://msg/text/" + url::escape(text.text()), cb);
}

void LineVendor::share_image(const Value& path, const Value& message, const Callback& cb) {
  ShareCalls& calls = use<ShareCalls>();
  if (!calls.check_image(path, cb)) return;
  if (on_android()) return calls.send_intent(kApp, path, message, {}, cb);

  // The link carries only the name of the pasteboard that holds the image. Without a name there is
  // nothing for LINE to fetch, so the share fails before the app is opened.
  const Value paste_name = use<AppStoreTools>().set_file_to_pasteboard(path, "public.jpeg");
  if (!paste_name.has_text()) return ShareCalls::kOpenFailed(cb);
  calls.open_link("line://msg/image/" + paste_name.text(), cb);
}

}  // namespace vuvodez
