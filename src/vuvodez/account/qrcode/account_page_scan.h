// `qrcode.vuvodez_h5_scan_login`: the phone's part in the QR login of the overseas account pages. The PC's
// page draws and polls the code, and the grant page grants it, so the other operations never answer.
#pragma once

#include <string_view>

#include "vuvodez/account/qrcode/qr_module.h"
#include "vuvodez/webview/page_calls.h"

namespace vuvodez {

class AccountPageScan final : public QrModule {
 public:
  static constexpr int CODE_VERIFY_CODE_INVALID_RESP = 4001199;
  static constexpr int CODE_GRANT_QRCODE_ERROR = 4001198;

  using QrModule::QrModule;

  // Has the account centre verify the code and opens its grant page: cb(true) once the player has granted.
  // A later scan that reaches its grant page first ends this one with CODE_GRANT_QRCODE_ERROR.
  void scan_handler(const Value& qr_info, Callback cb) override;
  // The grant page calls this through the page bridge; a call from any other page is refused.
  void h5_callback_grant_finish();

  void get_qrcode(Callback) override { decline("generate qrcode"); }
  void query_status(const Value&, Callback) override { decline("query_status"); }
  void cancel_query_status() override { decline("cancel_query_status"); }
  void grant_qrcode(const Value&, Callback) override { decline("grant_qrcode"); }

  void describe(Exports& exports) override;

 private:
  void on_verification(const Value& response, const Value& uid, const Callback& cb);
  void refuse(const Value& code, const Value& message, const Callback& cb) const;
  void open_grant_page(const Value& scan_data);
  void decline(std::string_view operation) const;

  Callback awaiting_grant_;
  OwnPages grant_pages_{sdk()};
};

}  // namespace vuvodez
