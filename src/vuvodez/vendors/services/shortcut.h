// `vendors.shortcut`, the vendor "SHORTCUT": puts an icon for an in-game page (the community page) on the
// home screen, opens that page when the app starts from such an icon or from a community notification, and
// hands a shortcut start over to the game's own activity.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class ShortcutVendor final : public Vendor {
 public:
  struct Type {
    static constexpr int WebView = 1;
  };
  struct KEY {
    static constexpr std::string_view IOS_SHORTCUT_LINK = "shortcut_link";
    static constexpr std::string_view IOS_FULL_GEN_URL = "ios_full_gen_url";
  };

  explicit ShortcutVendor(Sdk& sdk);

  // Never fails; a second call does nothing.
  void init(const VendorOptions& opt, const Callback& cb) override;

  // Decided once, then reused.
  bool is_support_shortcut();
  // Replaces the decision; nil has the next question decide again.
  void is_support_cache(const Value& decision);
  // (params {title, url, id, biz_type, page_type, ios_icon_url, ios_gen_url, ...}, cb, option {disable_alert,
  // is_open_from_webview}): cb(true) or cb(false, code, message).
  void add_shortcut(const Value& params, Callback cb, const Value& option = {});
  // Leaves a shortcut start for the game's activity.
  void start_game_activity(const Value& direct = {});
  // Whether the host may open the app from community notifications, by the configuration item. False for
  // none.
  bool update_shortcut_config(const Value& item);

  void describe(Exports& exports) override;

 private:
  bool decide_support();
  void show_hint(const Value& params, const Value& option);
  std::optional<std::string> ios_generator_url(const Value& params);
  void on_event(const Value& type, const Value& body);
  void on_icon_start(const Value& body);
  void on_notification_start(const Value& body);
  void apply_configuration();

  bool is_initialised_ = false;
  bool is_gateway_inited_ = false;
  bool is_logged_in_ = false;
  std::optional<bool> is_supported_;
};

}  // namespace vuvodez
