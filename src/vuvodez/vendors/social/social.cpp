/*
 * Takes a share or an invitation from the game and gives it to whatever serves the target: the
 * system share, a vendor adapter or a native SDK. do_share() checks the files, packs inline
 * images, downloads a lone remote image where the target needs it, and then calls hand_over().
 * These steps change the caller's record and its media entries in place. Questions of support look
 * up the same target table, and ask the adapter or else the host.
 */
#include "vuvodez/vendors/social/social.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/social/share_calls.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

// Matches "https" addresses as well.
constexpr std::string_view kRemotePrefix = "http";
constexpr std::string_view kWeChatScheme = "weixin://";

// WHITE_LIST: how the system share addresses WeChat.
constexpr std::string_view android_weixin_package_name = "com.tencent.mm";
constexpr std::string_view android_weixin_share_friend_activity = "com.tencent.mm.ui.tools.ShareImgUI";
constexpr std::string_view android_weixin_share_timeline_activity =
    "com.tencent.mm.ui.tools.ShareToTimeLineUI";
constexpr std::string_view ios_weixin_package_name = "com.tencent.xin.sharetimeline";

// Both targets share the vendor key of the plain system share, so only the name tells them apart.
bool is_wechat_by_system(std::string_view target) {
  return target == SHARE_PLATFORM::wechat_share_messenger_v2 ||
         target == SHARE_PLATFORM::wechat_share_timeline_v2;
}

// Sets the fields that the system share reads. Android needs the screen as well as the package, as
// chat and timeline are separate activities. On iOS both targets get the same list, and on a PC
// the record stays as it is.
void address_to_wechat(Os os, std::string_view target, const Value& param) {
  if (os == Os::kIos) param.set("ios_white_list", list({ios_weixin_package_name}));
  if (os != Os::kAndroid) return;
  param.set("package_name", android_weixin_package_name);
  param.set("package_activity_name", target == SHARE_PLATFORM::wechat_share_messenger_v2
                                         ? android_weixin_share_friend_activity
                                         : android_weixin_share_timeline_activity);
}

// Two images, or one with a local path, do not count and go on as given.
bool is_single_remote_image(const Value& media) {
  return media.size() == 1 && names_image_file(media.at(0)) &&
         media.at(0)["data"].text().starts_with(kRemotePrefix);
}

Value names_by_themselves(std::initializer_list<std::string_view> names) {
  const Value table = map();
  for (const std::string_view name : names) table.set(name, name);
  return table;
}

}  // namespace

// --- Sharing ---

void Social::do_share(Value platform, Value param, Callback callback) {
  use<Log>().tips(kSocialTag, "If you get a share error");
  require(param.is_table(), "param should be table");
  const Value media = param["media"];
  // A share answers at a later tick, and so does one refused before anything is sent.
  if (!are_local_images_present(media)) {
    return use<HostCalls>().answer_later(
        callback, {false, SHARE_ERROR_CODES::INVALID_PARAMETER, "local path file is not exist"});
  }
  // An unknown name gives an empty target, which asks for no download and has an empty vendor key.
  const ShareTarget target = find_target(platform.text());
  // Adapters read this field: Instagram chooses between story and timeline by it.
  param.set("platform", platform);
  const Value chunk = pack_images(media);
  // Nil means an image that could not be read. A share without inline images gives an empty text
  // instead, and goes on.
  if (chunk.is_nil()) {
    return use<HostCalls>().answer_later(
        callback, {false, SHARE_ERROR_CODES::INVALID_PARAMETER, "image data is invalid"});
  }
  // Captured by value, since a download ends after this call has returned. The views inside
  // `target` point at string literals, so a copy of it stays valid.
  const auto proceed = [this, target, param, chunk, callback] { hand_over(target, param, chunk, callback); };
  // For example, one remote image for "line_share_messenger" is downloaded first, while
  // "qq_share_messenger" gets the address itself.
  if (!target.needs_local_image || !is_single_remote_image(media)) return proceed();
  download_image(media.at(0), callback, proceed);
}

// Only Android is checked: an iOS host copes with a missing image.
bool Social::are_local_images_present(const Value& media) const {
  if (!on_android()) return true;
  for (const Value& entry : media.items()) {
    const std::string path = entry["data"].text();
    if (!names_image_file(entry) || to_lower(path).starts_with(kRemotePrefix)) continue;
    if (!use<StdFile>().exists(trim_start(path, "file://"))) return false;
  }
  return true;
}

// Joins the inline images into one run of bytes and makes each entry point into it. Images of 300
// and 200 bytes give a chunk of 500, with places {index 0, length 300} and {index 300, length
// 200}.
Value Social::pack_images(const Value& media) const {
  std::string chunk;
  std::vector<std::pair<Value, Value>> places;
  for (const Value& entry : media.items()) {
    const bool is_base64 = entry["type"] == "image_b64";
    if (!is_base64 && entry["type"] != "image_data") continue;
    Value bytes = entry["data"];
    if (is_base64 && bytes.is_text()) bytes = use<Crypt>().base64decode(bytes.text());
    // Returns before any entry is changed, so a share refused here leaves the media as the caller
    // gave it.
    if (!bytes.is_text()) return {};
    // Taken before the bytes are appended, while the chunk's size is still the offset at which
    // this image starts.
    places.emplace_back(entry, map({{"index", chunk.size()}, {"length", bytes.text().size()}}));
    chunk += bytes.text();
  }
  // Done after the loop, once all the images are known to be readable.
  for (const auto& [entry, place] : places) entry.update(map({{"type", "image_chunk"}, {"data", place}}));
  return Value(std::move(chunk));
}

void Social::download_image(const Value& entry, const Callback& callback,
                            std::function<void()> on_downloaded) {
  // Hears each state of the download. Only "failed" and "complete" matter, and other states pass
  // without effect.
  const Callback on_state = [entry, callback, on_downloaded = std::move(on_downloaded)](const Value& state,
                                                                                        const Value& detail) {
    if (state == "failed") callback(false, SHARE_ERROR_CODES::DOWNLOAD_FAILED, "download image failed");
    if (state != "complete") return;
    // The local path replaces the address and the type stays, so an "image_url" entry now names a
    // file, as check_image() needs.
    entry.set("data", detail["file_path"]);
    on_downloaded();
  };
  const HttpResModel::Creation created = use<ResModelFactory>()
                                             .get_http_res_model("vuvodez_social")
                                             .create_task(entry["data"].text(), map(), map(), on_state);
  // Without a task no state will be reported, so the callback has to be answered below.
  if (created.task) return created.task->start_download();
  callback(false, SHARE_ERROR_CODES::DOWNLOAD_CREATE_TASK_FAILED, "download image fail, create task failed");
}

void Social::hand_over(const ShareTarget& target, const Value& param, const Value& chunk,
                       const Callback& callback) {
  // The system share is no vendor adapter, so its key is dealt with before the lookup.
  if (target.vendor_key == kSystemShareKey) return share_with_system(target.name, param, callback);
  // A vendor that exists but does not declare kShare is passed over: "FB" declares accounts and
  // stats only, so its shares go to the SDK below.
  if (Vendor* adapter = share_adapter(target.vendor_key)) {
    // An adapter refuses inside the call, but a share answers at a later tick: such an answer waits for one.
    const auto inside = std::make_shared<bool>(true);
    // The flag is shared because an adapter may keep this callback and answer after hand_over()
    // has returned. It is cleared once share() returns, and from then on answers pass straight
    // through.
    adapter->share(param, chunk, [this, inside, callback](Args answer) {
      // Values keeps the arguments until the later tick.
      if (*inside) return use<HostCalls>().answer_later(callback, Values(answer));
      callback.apply(answer);
    });
    *inside = false;
    return;
  }
  use<ShareCalls>().share_with_sdk(target.vendor_key, param, chunk, callback);
}

void Social::share_with_system(std::string_view target, const Value& param, const Callback& callback) {
  if (is_wechat_by_system(target)) address_to_wechat(os(), target, param);
  use<ShareCalls>().ask_system(param, [this, callback](const Value& reply) {
    if (reply["succ"].truthy()) {
      callback(true);
      return;
    }
    // The defaults give the game a code and a text even for an empty reply, such as save_as()
    // gives for an entry it cannot save: the game then hears (false, 0, "").
    const Value code = reply["code"].or_else(0);
    // The text may come under either key.
    const Value msg = reply["msg"].or_else(reply["message"]).or_else("");
    use<Log>().error(kSocialTag, "system share failed, code: ", code, ", msg: ", msg);
    callback(false, code, msg);
  });
}

Vendor* Social::share_adapter(std::string_view vendor_key) const {
  Vendor* adapter = use<VendorRegistry>().get(vendor_key);
  return adapter && adapter->supports(Ability::kShare) ? adapter : nullptr;
}

// --- Availability ---

Value Social::ask_support(Value platform) {
  Vendor* adapter = share_adapter(find_target(platform.text()).vendor_key);
  // An adapter answers with a plain boolean, while the host's answer may be a table, which
  // ask_full_support() takes apart.
  const Value answer = adapter ? Value(adapter->is_share_support()) : ask_host_support(platform);
  use<Log>().debug(kSocialTag, platform, " is supported: ", answer);
  return answer;
}

Value Social::ask_host_support(const Value& platform) {
  const ShareTarget target = find_target(platform.text());
  const Value reply =
      use<Zuvoze>().sync_call(target.vendor_key, "SYNC_IS_PLATFORM_SUPPORT", map({{"platform", platform}}));
  // Here support means that WeChat itself is installed. This has to precede the iOS line below:
  // both WeChat targets have the system share's key, and would otherwise count as supported
  // without the app.
  if (is_wechat_by_system(target.name) && !on_windows()) {
    return use<ShareCalls>().has_app({android_weixin_package_name, kWeChatScheme});
  }
  // The share sheet is part of iOS, so there is nothing to look for.
  if (on_ios() && target.vendor_key == kSystemShareKey) return true;
  return reply["support"].or_else(false);
}

bool Social::ask_full_support(Value platform) {
  const Value answer = is_support(platform);
  // Takes a plain true, or a table in which both flags are true. {has_installed true,
  // has_share_infos false} gives false.
  return answer.is_true() || (answer["has_installed"].is_true() && answer["has_share_infos"].is_true());
}

// --- Inviting ---

void Social::invite(const Value& platform, const Value& param, const Callback& callback) {
  require(param.is_table(), "param should be table");
  // Unlike a share, an invitation looks for no adapter and goes to the SDK under the target's
  // vendor key.
  param.set("platform", platform);
  use<ShareCalls>().invite_with_sdk(find_target(platform.text()).vendor_key, param, callback);
}

void Social::register_pullup_listener(const Callback& listener) {
  // An empty listener is ignored, and the one already set stays.
  if (!listener) return;
  // Stores the new listener and yields the old one. If there was one, the event callback is
  // registered already, and a second registration could report each event twice.
  if (std::exchange(pullup_listener_, listener)) return;
  // One table serves all events, so a listener that keeps it sees it overwritten by the next
  // event. The listener is read from the field when an event comes, so the latest one set is
  // called.
  const Callback on_event = [this, pullup = map()](const Value& type, const Value& body) {
    if (type != "EVT_FACEBOOK_GAMEREQUEST_PULLUP") return;
    pullup.set("pullup_platform", kGameRequestTarget.name);
    pullup.set("data", body);
    pullup_listener_(pullup);
  };
  use<Zuvoze>().register_event_cb(kGameRequestTarget.vendor_key, on_event);
}

void Social::describe(Exports& exports) {
  exports.function("share", share);
  exports.function("is_support", is_support);
  exports.function("is_support_v2", is_support_v2);
  exports.function("invite", &Social::invite);
  exports.function("register_pullup_listener", &Social::register_pullup_listener);

  const Value names = map();
  // Starts with the invite target, which is not in kShareTargets. `names` leaves it out, so
  // SHARE_PLATFORM lists share targets alone.
  const Value vendor_keys = map({{kGameRequestTarget.name, kGameRequestTarget.vendor_key}});
  for (const ShareTarget& target : kShareTargets) {
    names.set(target.name, target.name);
    vendor_keys.set(target.name, target.vendor_key);
  }
  exports.constant("SHARE_PLATFORM", names);
  exports.constant("platform_vendor", vendor_keys);
  exports.constant("INVITE_PLATFORM", names_by_themselves({kGameRequestTarget.name}));
  exports.constant("MINI_PROGRAM_TYPE", names_by_themselves({"release", "preview", "test"}));
  exports.constant(
      "WHITE_LIST",
      map({VUVODEZ_NAMED(android_weixin_package_name), VUVODEZ_NAMED(android_weixin_share_friend_activity),
           VUVODEZ_NAMED(android_weixin_share_timeline_activity), VUVODEZ_NAMED(ios_weixin_package_name)}));
}

}  // namespace vuvodez
