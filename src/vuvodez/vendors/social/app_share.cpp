/*
 * Hands a share to one outside app: by an intent on Android, and on iOS by the share sheet, a URL
 * or the native SDK. Instagram and MessengerVendor first test the content and whether the app is
 * there, and give a refusal through `cb` inside the call. What passes goes to ShareCalls, which
 * sends it and gives the answer. WhatsApp and Zalo have no sharing code of their own: their Traits
 * record holds all that differs between them.
 */
#include "vuvodez/vendors/social/app_share.h"

#include <utility>

#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/vendors/social/share_targets.h"

namespace vuvodez {
namespace {

constexpr ShareRefusal kWrongContent{SHARE::CODE_SHARE_TYPE_NOT_SUPPORT, "share type not support"};

// With tests_app_first off, a link is refused as a wrong type even where WhatsApp is not
// installed.
constexpr MessengerVendor::Traits kWhatsApp{.key = "WHATSAPP",
                                            .app = {"com.whatsapp", "whatsapp://"},
                                            .link_refusal = kWrongContent.message,
                                            .tests_app_first = false,
                                            .ios_text_url = "whatsapp://send?text=",
                                            .sheet_failure = "can not open whatsapp"};
// A link without Zalo installed gets kNoSuchPlatform, as the app is tested first. With no
// ios_text_url, share_text() takes the sheet.
constexpr MessengerVendor::Traits kZalo{.key = "ZALO",
                                        .app = {"com.zing.zalo", "zaloshareext://"},
                                        .link_refusal = "share link url is not support",
                                        .tests_app_first = true,
                                        .sheet_failure = "can not open zalo"};

// Nil for other targets, so that the intent names the package but no screen.
Value instagram_screen(const Value& target) {
  if (target == SHARE_PLATFORM::instagram_share_timeline)
    return "com.instagram.share.handleractivity.ShareHandlerActivity";
  if (target == SHARE_PLATFORM::instagram_share_story)
    return "com.instagram.share.handleractivity.StoryShareHandlerActivity";
  return {};
}

}  // namespace

AppShareVendor::AppShareVendor(Sdk& sdk, std::string key, VendorOps operations, OutsideApp app)
    : Vendor(sdk, std::move(key), operations, {Ability::kShare}), app_(app) {}

bool AppShareVendor::is_share_support() { return use<ShareCalls>().has_app(app_); }

Instagram::Instagram(Sdk& sdk)
    : AppShareVendor(sdk, "INSTAGRAM", operations_of<Instagram>(),
                     {"com.instagram.android", "instagram://"}) {}

void Instagram::share(const Value& params, const Value& chunk, const Callback& cb) {
  // Content comes before the app: an image with a message is refused as a wrong type whether or
  // not Instagram is there.
  if (params["message"].truthy() || params["content_url"].truthy()) return kWrongContent(cb);
  if (!is_share_support()) return ShareCalls::kNoSuchPlatform(cb);
  ShareCalls& calls = use<ShareCalls>();
  const Value path = params["media"].at(0)["data"];
  // check_image() has already answered `cb` when it returns false, so answering here would call it
  // twice.
  if (!calls.check_image(path, cb)) return;

  if (on_android()) return calls.send_intent(app_, path, {}, instagram_screen(params["platform"]), cb);
  // Past this point the OS is not Android. The timeline takes the share sheet, and other targets,
  // such as the story, go to the SDK under this vendor's key.
  if (params["platform"] == SHARE_PLATFORM::instagram_share_timeline) {
    return calls.open_sheet(params, ShareCalls::kOpenFailed.message, cb);
  }
  calls.share_with_sdk(type_name(), params, chunk, cb);
}

MessengerVendor::MessengerVendor(Sdk& sdk, const Traits& traits)
    : AppShareVendor(sdk, std::string(traits.key), operations_of<MessengerVendor>(), traits.app),
      traits_(traits) {}

void MessengerVendor::share(const Value& params, const Value& /*chunk*/, const Callback& cb) {
  const bool has_link = params["content_url"].truthy();
  // The app test is put off only for a link to an app whose traits say so, and the next line
  // refuses that link anyway.
  if ((traits_.tests_app_first || !has_link) && !is_share_support()) return ShareCalls::kNoSuchPlatform(cb);
  if (has_link) return ShareRefusal{kWrongContent.code, traits_.link_refusal}(cb);

  // An image wins over a text. The message is not lost: share_image() puts it in the intent, or
  // passes the whole record to the sheet.
  if (const Value image = leading_image(params); image.truthy())
    return share_image(params, image["data"], cb);
  params["message"].truthy() ? share_text(params, cb) : ShareCalls::kNothingToShare(cb);
}

void MessengerVendor::share_image(const Value& params, const Value& path, const Callback& cb) {
  ShareCalls& calls = use<ShareCalls>();
  if (!calls.check_image(path, cb)) return;
  if (on_android()) return calls.send_intent(app_, path, params["message"], {}, cb);
  calls.open_sheet(params, traits_.sheet_failure, cb);
}

void MessengerVendor::share_text(const Value& params, const Callback& cb) {
  const Value message = params["message"];
  // Trimming serves the test only. A message of blanks is refused, while any other is sent with
  // its outer spaces.
  if (trim(message.text()).empty()) return ShareCalls::kTextEmpty(cb);
  ShareCalls& calls = use<ShareCalls>();
  if (on_android()) return calls.send_intent(app_, {}, message, {}, cb);
  if (traits_.ios_text_url.empty()) return calls.open_sheet(params, traits_.sheet_failure, cb);
  // Escaping keeps a "&" or "#" in the message from ending the text parameter early.
  calls.open_link(concat(traits_.ios_text_url, url::escape(message.text())), cb);
}

WhatsApp::WhatsApp(Sdk& sdk) : MessengerVendor(sdk, kWhatsApp) {}

Zalo::Zalo(Sdk& sdk) : MessengerVendor(sdk, kZalo) {}

}  // namespace vuvodez
