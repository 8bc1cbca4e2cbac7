// The two versions of the gateway's QR login. In both, only a verified adult may scan where real names are
// checked; and a granted poll makes the phone's account the current user, answers cb(true, account token,
// reply) and publishes "scan_login".
#pragma once

#include "vuvodez/account/qrcode/qr_module.h"
#include "vuvodez/account/qrcode/qr_poll.h"

namespace vuvodez {

// `qrcode.login`: the code is JSON text, and the poll receives a finished login.
class QrLoginV1 final : public QrModule {
 public:
  using QrModule::QrModule;

  void get_qrcode(Callback cb) override;
  void query_status(const Value& uuid, Callback cb) override;
  void cancel_query_status() override { poll_.cancel(); }
  void scan_handler(const Value& qr_info, Callback cb) override;
  void grant_qrcode(const Value& uuid, Callback cb) override;

 private:
  void complete(const Value& reply, const Callback& cb);

  QrPoll poll_{sdk()};
};

// `qrcode.login_v2`: the code is a URL, and the poll receives a platform login with which to acquire.
class QrLoginV2 final : public QrModule {
 public:
  using QrModule::QrModule;

  void get_qrcode(Callback cb) override;
  void query_status(const Value& uuid, Callback cb) override;
  void cancel_query_status() override { poll_.cancel(); }
  void scan_handler(const Value& qr_info, Callback cb) override;
  void grant_qrcode(const Value& uuid, Callback cb) override;

  // {is_support, fallback_type}. The acquire may need pages, so a PC that cannot show any falls back.
  Value check_support_scan();
  Value operations() override;

 private:
  void complete(const Value& reply, const Callback& cb);
  bool can_show_pages() const;
  void report_missing_web_view() const;

  QrPoll poll_{sdk()};
};

}  // namespace vuvodez
