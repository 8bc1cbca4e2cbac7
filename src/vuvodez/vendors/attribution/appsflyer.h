// `vendors.appsflyer`, the vendor "APPSFLYER": the AppsFlyer SDK. It reports logins, registrations and
// purchases in AppsFlyer's own event names, takes the attribution fan-out's events, and makes invite links.
#pragma once

#include "vuvodez/vendors/attribution/attribution_media.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class AppsFlyer final : public Vendor, public AttributionMedia {
 public:
  explicit AppsFlyer(Sdk& sdk);

  // Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  // Sends nothing while the use of data is limited.
  void commit_event(const Value& event_name, const Value& params, const Value& options) override;
  // (params with the keys of INVITE_LINK, cb): cb(true, url) or cb(false), which Windows answers.
  void gen_invite_link(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void update_uid(const Value& uid);
  void on_purchase(const Value& order_id, const Value& product_info);

  bool is_following_ = false;
};

}  // namespace vuvodez
