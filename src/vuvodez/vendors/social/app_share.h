// Adapters that only hand a share to an outside app. They keep no state, and work without `init`.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/vendors/social/share_calls.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class AppShareVendor : public Vendor {
 public:
  AppShareVendor(Sdk& sdk, std::string key, VendorOps operations, OutsideApp app);

  void init(const VendorOptions& opt, const Callback& cb) override { cb(true); }
  // Whether the app is installed.
  bool is_share_support() override;

 protected:
  const OutsideApp app_;
};

// `vendors.instagram`: one image, and nothing with it.
class Instagram final : public AppShareVendor {
 public:
  explicit Instagram(Sdk& sdk);

  void share(const Value& params, const Value& chunk, const Callback& cb) override;
};

// A text, or an image with or without one; never a link.
class MessengerVendor : public AppShareVendor {
 public:
  struct Traits {
    std::string_view key;
    OutsideApp app;
    std::string_view link_refusal;
    bool tests_app_first;
    std::string_view ios_text_url;  // Empty: a text goes through the share sheet, like an image.
    std::string_view sheet_failure;
  };

  MessengerVendor(Sdk& sdk, const Traits& traits);

  void share(const Value& params, const Value& chunk, const Callback& cb) override;

 private:
  void share_image(const Value& params, const Value& path, const Callback& cb);
  void share_text(const Value& params, const Callback& cb);

  const Traits traits_;
};

// `vendors.whatsapp`
class WhatsApp final : public MessengerVendor {
 public:
  explicit WhatsApp(Sdk& sdk);
};

// `vendors.zalo`
class Zalo final : public MessengerVendor {
 public:
  explicit Zalo(Sdk& sdk);
};

}  // namespace vuvodez
