// The home-market platform's web pages, exported by `vendors.kesgames`. Each gets the platform token in its
// start-up data. When one of them reports a logout or a phone binding, the guest account is marked as bound
// and the player is logged out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class KesgamesPages final : public Module {
 public:
  using Module::Module;

  Hookable<bool()> can_show_user_center{this, &KesgamesPages::has_user_center};
  // (screen_orientation): the label's user centre, or the account centre's for a package with a brand.
  Hookable<void(const Value&)> show_user_center{this, &KesgamesPages::open_user_center};
  // The same, past any hook.
  void open_user_center(const Value& screen_orientation);

  // The game's community site, at the path if there is one.
  void show_bbs(const Value& screen_orientation, const Value& path = {}, const Value& options = {});
  // Any page with the platform's login state. Nothing opens without a URL.
  void show_url(const Value& url, const Value& screen_orientation, const Value& close_event_data = {});

  // (params): the relay page with the plain entries as its query, or the channel SDK's own page.
  Hookable<void(const Value&)> custom_service{this, &KesgamesPages::open_custom_service};
  // (params, cb): the same, then cb(true); cb(false, code, message) where nothing can open.
  Hookable<void(const Value&, Callback)> show_custom_service{this, &KesgamesPages::offer_custom_service};

  // Notes in the channel SDK's own preferences that the guest account has a phone number.
  void set_ov_guest_bind_state();

  // The URL with the path inserted before its query.
  std::string append_url_path(std::string_view url, std::string_view path) const;

  void describe(Exports& exports) override;

 private:
  bool has_user_center();
  void open_bbs(std::string url, const Value& screen_orientation, const Value& path, const Value& options);
  std::string community_base() const;
  Value custom_service_config();
  bool uses_channel_service();
  void open_custom_service(const Value& params);
  void offer_custom_service(const Value& params, Callback cb);
  void open_webview(const Value& url, const Value& screen_orientation, const Value& close_event_data,
                    const Value& options = {});
  void on_page_message(const Value& message);

  std::optional<std::string> bbs_url_;
};

}  // namespace vuvodez
