// The ways in which a share leaves the SDK: an Android intent, the iOS share sheet, a URL, a PC's save-as
// dialog, and a native SDK. Unless it says otherwise, each answers cb(true) or cb(false, code, message).
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

inline constexpr std::string_view kSocialTag = "social#social";

// An outside app: its package on Android, and its URL scheme on iOS.
struct OutsideApp {
  std::string_view package;
  std::string_view scheme;
};

// Why an adapter turns a share down.
struct ShareRefusal {
  void operator()(const Callback& cb) const { cb(false, code, message); }

  int code;
  std::string_view message;
};

// Whether a media entry gives a path or a URL.
bool names_image_file(const Value& entry);
// The first media entry of a share record, if its type is "image_url"; else nil.
Value leading_image(const Value& params);

class ShareCalls final : public Module {
 public:
  static constexpr ShareRefusal kOpenFailed{SHARE::CODE_SHARE_OPEN_FAIL, "share open fail"};
  static constexpr ShareRefusal kTextEmpty{SHARE::CODE_SHARE_TEXT_EMPTY, "share text empty"};
  static constexpr ShareRefusal kNothingToShare{SHARE::CODE_PARAM_NOT_SUPPORT, "share param not support"};
  static constexpr ShareRefusal kNoSuchPlatform{SHARE::CODE_PLATFORM_NOT_SUPPORT,
                                                "share platform not support"};

  using Module::Module;

  // False on a PC.
  bool has_app(const OutsideApp& app) const;
  // Whether the path names a readable file. If not, `cb` has heard why.
  bool check_image(const Value& path, const Callback& cb) const;

  // The system share of this OS. on_reply({succ, code, msg or message}), where any field may be missing.
  void ask_system(const Value& params, const Callback& on_reply);

  // Android. The path, the message and the activity may each be nil.
  void send_intent(const OutsideApp& app, const Value& image_path, const Value& message,
                   const Value& activity, const Callback& cb);
  // iOS. A failure has the host's code, if it gives one, and this message.
  void open_sheet(const Value& params, std::string_view failure_message, const Callback& cb);
  // Succeeds at once.
  void open_link(std::string_view link, const Callback& cb);

  // Success comes with the SDK's body. A PC has no such SDKs, and refuses.
  void share_with_sdk(std::string_view channel, const Value& params, const Value& chunk, const Callback& cb);
  void invite_with_sdk(std::string_view channel, const Value& params, const Callback& cb);

 private:
  Value save_as(const Value& entry);
  void ask_sdk(std::string_view channel, std::string_view code, const Value& params, const Value& chunk,
               const Callback& cb);
};

}  // namespace vuvodez
