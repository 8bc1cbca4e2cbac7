// The PC road of `vendors.kesgames` without the account centre: the player scans a login or payment code
// with the platform's phone app. Each code is polled once a second until it is scanned, expires or fails,
// and the platform token is exchanged an hour before it expires.
//
// There is one poll chain for logins and one for payments, and one chain of token exchanges: a new code or
// login ends the chain before it, and so does a logout for the exchanges.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class KesgamesQr final : public Module {
 public:
  // The game's QR listener hears (state, info, type).
  struct QRCODE_CONST {
    static constexpr std::string_view STATE_GENFAIL = "gen_fail";
    static constexpr std::string_view STATE_GENSUCC = "gen_succ";
    static constexpr std::string_view STATE_SCANED = "scaned";
    static constexpr std::string_view STATE_TIMEOUT = "timeout";
    static constexpr std::string_view TYPE_LOGIN = "login";
    static constexpr std::string_view TYPE_PAY = "pay";
  };
  // The service's state codes (`KES_API`).
  static constexpr int RSP_CODE_SUCC = 2000000, RSP_CODE_UNSCAN = 2000001, RSP_CODE_TIMEOUT = 4001110;

  using Module::Module;
  void load() override;

  // The login of this road: a new code for the QR listener ("gen_succ" or "gen_fail"), then its poll.
  void start_login();

  // cb(true, {qrcode_txt, qrcode_timeout}) or cb(false, {error_code, error_msg, error_type}).
  void get_login_qrcode(Callback cb);
  // One poll of the current login code; it schedules the next itself.
  void poll_qrcode_login_status();
  // One exchange of the platform token; it schedules the next itself.
  void refresh_token();
  // A payment code for the last payment, reported to the QR listener, then its poll.
  void qrcode_pay();
  // cb(true, {qrcode_img, qrcode_txt, qrcode_timeout, qrcode_uuid}) or cb(false, failure record).
  void get_pay_qrcode(const Value& order_param, Callback cb);
  // One poll of the current payment code; it schedules the next itself.
  void poll_qrcode_pay_status();
  // "login": a new login code; "pay": a new payment code; anything else nothing.
  void qrcode_refresh(const Value& type);

  Value qrcode_login_uuid;
  Value qrcode_pay_uuid;

  void describe(Exports& exports) override;

 private:
  using Success = std::function<void(const Value& data)>;
  using Failure = std::function<void(const Value& error)>;
  void post(std::string_view path, const Value& data, Success on_success, Failure on_failure);
  // One poll of the current code of that type ("login" or "pay"), again a second later while it waits.
  void poll(std::string_view type, const Generation::Mark& chain);
  void on_login_scanned(const Value& data);
  void on_refused(std::string_view type, const Value& error);
  void exchange_token(const Generation::Mark& chain);
  void refresh_after(const Value& timeout);
  void tell_listener(std::string_view state, const Value& info, std::string_view type);

  Generation login_polls_;
  Generation pay_polls_;
  Generation refreshes_;
  Callback on_logout_ = [this] { refreshes_.advance(); };
};

}  // namespace vuvodez
