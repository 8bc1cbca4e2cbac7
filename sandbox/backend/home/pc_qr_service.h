// The platform's QR service for PCs: login codes and payment codes that the phone app scans, and the
// exchange of platform tokens. A test plays the phone with `scan_login` and `scan_pay`.
#pragma once

#include <map>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PcQrService final : public BackendService {
 public:
  static constexpr std::string_view kLoginGet = "/pc/qrcode.login.get";
  static constexpr std::string_view kLoginPoll = "/pc/qrcode.login.poll";
  static constexpr std::string_view kExchange = "/pc/qrcode.token.exchange";
  static constexpr std::string_view kPayGet = "/pc/qrcode.pay.get";
  static constexpr std::string_view kPayPoll = "/pc/qrcode.pay.poll";
  static constexpr int kUnscanned = 2000001, kExpired = 4001110, kTokenInvalid = 4001101;

  using BackendService::BackendService;
  void install() override;

  // The phone app scans the newest code and confirms it.
  void scan_login(const std::string& user = "qr-player");
  void scan_pay();

  // How long a code and a platform token last; a test may change them.
  Seconds code_lifetime{120};
  Seconds token_lifetime{2 * 3600};
  // The platform that a scanned login reports.
  std::string platform = "998233";
  // The `orderInfo` and `roleInfo` of the last payment code.
  Value last_order = map();

 private:
  struct Code {
    Seconds expiry;
    std::string user;  // Empty until scanned.
  };
  Response issue_code(std::map<std::string, Code>& codes, std::string& newest, Value data);
  Response poll(std::map<std::string, Code>& codes, const Value& uuid, bool is_login);
  Value token_data(const std::string& user);

  std::map<std::string, Code> login_codes_, pay_codes_;
  std::string newest_login_, newest_pay_;
  int64_t issued_ = 0;
};

}  // namespace vuvodez::sandbox
