/*
 * Sends a share by the means each OS offers and turns the host's replies into cb(true) or
 * cb(false, code, message). ask_system() picks the means by OS and hands back the raw reply, which
 * open_sheet() translates. send_intent() builds its own intent for a known app, and shares and
 * invitations by SDK meet in ask_sdk(). The module keeps no state, so each pending reply carries
 * its own copy of the callback.
 */
#include "vuvodez/vendors/social/share_calls.h"

#include <string>

#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kIntentCommand = "SHARE_TO_APP";

// Flattens the record to its first media entry. The entry's type doubles as the key of its path:
// {type "file_path", data "/a.png"} gives type = "file_path" and file_path = "/a.png". Entries of
// other types pass on their type without data.
Value system_intent(const Value& params) {
  const Value entry = params["media"].at(0);
  const Value intent = map({{"message", params["message"]},
                            {"package_name", params["package_name"]},
                            {"package_activity_name", params["package_activity_name"]},
                            {"type", entry["type"]}});
  if (names_image_file(entry)) intent.put(entry["type"], entry["data"]);
  return intent;
}

}  // namespace

bool names_image_file(const Value& entry) {
  return entry["type"] == "image_url" || entry["type"] == "file_path";
}

// An entry of type "file_path" gives nil here, although names_image_file() accepts it.
Value leading_image(const Value& params) {
  const Value entry = params["media"].at(0);
  return entry["type"] == "image_url" ? entry : Value();
}

bool ShareCalls::has_app(const OutsideApp& app) const {
  return use<Sysinfo>().is_app_install(on_android() ? app.package : app.scheme);
}

bool ShareCalls::check_image(const Value& path, const Callback& cb) const {
  // Only a path with text reaches exists(). A nil or empty one gets its own code.
  if (!path.has_text()) {
    cb(false, SHARE::CODE_IMAGE_FILE_EMPTY, "image file empty");
    return false;
  }
  if (use<StdFile>().exists(path.text())) return true;
  cb(false, SHARE::CODE_IMAGE_FILE_NOT_EXIST, "image file not exist");
  return false;
}

void ShareCalls::ask_system(const Value& params, const Callback& on_reply) {
  if (on_android()) {
    use<HostCalls>().async_command(kIntentCommand, system_intent(params), on_reply);
  } else if (on_ios()) {
    use<HostCalls>().async_call("SHARE_TO_SYSTEM", decoding(on_reply), JsonRecord{params});
  } else {
    // The dialog's result comes back from the call itself, so on a PC on_reply runs before
    // ask_system() returns.
    on_reply(save_as(params["media"].at(0)));
  }
}

Value ShareCalls::save_as(const Value& entry) {
  // The empty reply has no "succ", so callers read it as a failure and fill in a code of their
  // own.
  if (entry["type"] != "file_path" || !entry["data"].is_text()) return map();
  const Value result = use<HostCalls>().sync_call("saveasfile", entry["data"]);
  // The host's 0 means success: 0 gives {succ true, code 0}, and 2 gives {succ false, code 2}.
  return map({{"succ", result == 0}, {"code", result}});
}

void ShareCalls::send_intent(const OutsideApp& app, const Value& image_path, const Value& message,
                             const Value& activity, const Callback& cb) {
  const Value intent =
      map({{"message", message}, {"package_name", app.package}, {"package_activity_name", activity}});
  // Same shape as in system_intent(), with the path under the key that "type" names. A text alone
  // has neither field.
  if (image_path.truthy()) intent.update(map({{"type", "image_url"}, {"image_url", image_path}}));
  use<HostCalls>().async_command(kIntentCommand, intent, [cb](const Value& reply) {
    if (!reply["succ"].truthy()) return kOpenFailed(cb);
    cb(true);
  });
}

void ShareCalls::open_sheet(const Value& params, std::string_view failure_message, const Callback& cb) {
  // The message is copied into a string because the reply may come after the caller's view has
  // ended. A reply with code 5 fails with 5, and one without a code with kOpenFailed's.
  ask_system(params, [cb, message = std::string(failure_message)](const Value& reply) {
    reply["succ"].truthy() ? cb(true) : cb(false, reply["code"].or_else(kOpenFailed.code), message);
  });
}

void ShareCalls::open_link(std::string_view link, const Callback& cb) {
  use<Sysinfo>().open_url(link);
  cb(true);
}

void ShareCalls::share_with_sdk(std::string_view channel, const Value& params, const Value& chunk,
                                const Callback& cb) {
  ask_sdk(channel, "ASYNC_SHARE_TO_PLATFORM", params, chunk, cb);
}

void ShareCalls::invite_with_sdk(std::string_view channel, const Value& params, const Callback& cb) {
  ask_sdk(channel, "ASYNC_INVITE_TO_PLATFORM", params, {}, cb);
}

void ShareCalls::ask_sdk(std::string_view channel, std::string_view code, const Value& params,
                         const Value& chunk, const Callback& cb) {
  // A PC has no share SDKs: it says so at the next tick, as an SDK would answer.
  if (on_windows()) {
    return use<HostCalls>().answer_later(cb, {false, kNoSuchPlatform.code, kNoSuchPlatform.message});
  }
  use<Zuvoze>().async_call(channel, code, params, chunk, [this, cb](bool ok, Args answer) {
    if (ok) {
      cb(true, answer[0]);
      return;
    }
    // On failure the body is the second value of the answer, while on success it is the first.
    const Value& body = answer[1];
    use<Log>().error(kSocialTag, "the sdk refused, code: ", body["error_code"], ", msg: ", body["error_msg"]);
    cb(false, body["error_code"], body["error_msg"]);
  });
}

}  // namespace vuvodez
