// `vendors.line`: the LINE sign-in, whose token is the JSON text of {clientId, token, userId}, and sharing to
// the LINE app. The last sign-in is kept and reused until it is refused.
#pragma once

#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/channel/bridge_login.h"

namespace vuvodez {

class LineVendor final : public BridgeLoginVendor {
 public:
  explicit LineVendor(Sdk& sdk);

  void login(const Value& ext) override;
  void logout(const Value& manual) override;
  // A refused token is forgotten and the player signs in afresh.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

  // Shares the first that the record has of an image, a message and a link.
  void share(const Value& params, const Value& chunk, const Callback& cb) override;
  bool is_share_support() override;

 private:
  void on_signed_in(const Value& info, const Value& ext_params) override;
  void report(const Value& user) const;
  void share_image(const Value& path, const Value& message, const Callback& cb);

  LazyKeyStore current_user_{sdk(), "LINE_CURRENT_USER", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
