// The vendor "SENTRY": forwards a game's own log lines to the log-forwarding service as signed records.
// Errors and warnings leave at once; info lines are cached and leave in batches. Nothing is retried, nothing
// is reported back, and what is still cached when the process ends is lost.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class SentryLogUpload final : public Vendor {
 public:
  explicit SentryLogUpload(Sdk& sdk);

  // Parameters: `appid` and `secret` (an Error without them), `product` or `product_code`, `log_info_limit`
  // (the size of a batch, 20 by default) and `log_url_domain`.
  void init(const VendorOptions& opt, const Callback& cb) override;

  // Each is an Error before `init`, or without a product. The tags of an error or a warning get the `pzdid`.
  void sentry_log_error_event(const Value& msg, const Value& tags = {}, const Value& extra_params = {});
  void sentry_log_warning_event(const Value& msg, const Value& tags = {}, const Value& extra_params = {});
  // A batch names the account, the role and the time of its first line.
  void sentry_log_info_event(const Value& msg, const Value& tags = {}, const Value& extra_params = {});
  void sentry_log_info_sent_all_cache();

  void describe(Exports& exports) override;

 private:
  Value signed_record(std::string_view level, const Value& msg, const Value& tags, const Value& ext);
  Value with_device_tag(const Value& tags) const;
  std::string sign(const Value& record) const;
  void send(std::string_view path, const Value& record);

  std::string host_name_;
  Value batch_;  // The signed envelope with its `logs`; nil while nothing is cached.
};

}  // namespace vuvodez
