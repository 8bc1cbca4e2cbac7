// `social.vuvodez_social`: the one entry for sharing and inviting. A target (share_targets.h) is served by
// its vendor's adapter, by the OS's share sheet, or else by a native SDK behind the multi-SDK bridge.
//
// A share record is {message, content_url, media, ...} and is changed in place. `media` lists {type, data}:
// "image_url" or "file_path" with a URL or a local path, "image_b64" or "image_data" with the image itself.
#pragma once

#include <functional>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/vendors/social/share_targets.h"

namespace vuvodez {

class Vendor;

class Social final : public Module {
 public:
  using Module::Module;

  // (platform, param, callback): callback(true[, body]) or callback(false, code, msg). Success means that the
  // other app has opened, not that anything was sent. An Error without a record.
  Hookable<void(Value, Value, Callback)> share{this, &Social::do_share};
  // (platform): a boolean, or {has_installed, has_share_infos}.
  Hookable<Value(Value)> is_support{this, &Social::ask_support};
  // The same as a boolean.
  Hookable<bool(Value)> is_support_v2{this, &Social::ask_full_support};

  // `param` is {title, message, data}. callback(true, body) or callback(false, code, msg).
  void invite(const Value& platform, const Value& param, const Callback& callback);
  // listener({pullup_platform, data}) runs when a game request has opened the app. An empty one is ignored.
  void register_pullup_listener(const Callback& listener);

  void describe(Exports& exports) override;

 private:
  void do_share(Value platform, Value param, Callback callback);
  bool are_local_images_present(const Value& media) const;
  // Gives the bytes of the in-memory images, and has their entries point into them. Nil, with nothing
  // changed, when one cannot be read.
  Value pack_images(const Value& media) const;
  void download_image(const Value& entry, const Callback& callback, std::function<void()> on_downloaded);
  void hand_over(const ShareTarget& target, const Value& param, const Value& chunk, const Callback& callback);
  void share_with_system(std::string_view target, const Value& param, const Callback& callback);
  Vendor* share_adapter(std::string_view vendor_key) const;

  Value ask_support(Value platform);
  Value ask_host_support(const Value& platform);
  bool ask_full_support(Value platform);

  Callback pullup_listener_;
};

}  // namespace vuvodez
