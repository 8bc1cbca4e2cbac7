// `vendors.facebook`: the Facebook sign-in, and app events for the analytics fan-out. Shares and game
// requests do not pass here: Social sends them to the channel itself.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/attribution/attribution_media.h"
#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class Facebook final : public BridgeLoginVendor, public AttributionMedia {
 public:
  explicit Facebook(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // iOS answers from the stored sign-in while there is one; Android's SDK keeps its own.
  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  // On iOS a refused token is forgotten and the player signs in afresh.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;
  // Android: whether the app or browser tabs are there to sign in with.
  bool is_support();

  // Sends nothing while the use of data is limited.
  void commit_event(const Value& event_name, const Value& params, const Value& options) override;

  void describe(Exports& exports) override;

 private:
  void on_signed_in(const Value& info, const Value& ext_params) override;
  void report(const Value& info) const;

  LazyKeyStore current_user_{sdk(), "FACEBOOK_CURRENT_USER", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
