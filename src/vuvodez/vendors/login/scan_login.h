// `vendors.mivo_scan`, the vendor MIVO_SCAN of scan packages: opens the account site's scan page, on which
// the player logs in by a QR code that a phone grants, and turns the page's final report into a sign-in.
#pragma once

#include "vuvodez/vendors/vendor.h"
#include "vuvodez/webview/page_calls.h"

namespace vuvodez {

class ScanLogin final : public AccountVendor {
 public:
  explicit ScanLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Opens the scan page. Closing it, for whatever reason, stops the page's QR poll.
  void login(const Value& ext) override;
  void logout(const Value& manual) override;

  // The page's report once the grant has been stored as the current user. It counts only while a scan page
  // that `login` opened is open: any other page could report a login that nobody started.
  void h5_callback_login_finish(const Value& login_result, const Callback& cb);

  void describe(Exports& exports) override;

 private:
  void fail(std::string_view msg) const;

  OwnPages scan_pages_{sdk()};
};

}  // namespace vuvodez
