// `vendors.kes_datapkg`: the host vendor "KES_DATA_PKG", the carrier's number-authentication and data-package
// SDK. It names the carrier, gives the SIM's masked number with the carrier's agreement, issues
// number-authentication tokens and exchanges download hosts for zero-rated ones; it adds the free-data
// services of the backend, the poll of a receive order and small caches by mask.
//
// The authentication secret, tokens, receipts and the `xgip_token` never reach a log line or a statistic.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

namespace KES_CONFIG_KEY {
inline constexpr std::string_view AUTH_SECRET = "auth_secret";
inline constexpr std::string_view PRODUCT_ID = "productId";
inline constexpr std::string_view XGIP_APPID = "xgipAppId";
}  // namespace KES_CONFIG_KEY

namespace KES_OPERATOR {
inline constexpr std::string_view CT = "ct";
inline constexpr std::string_view CU = "cu";
inline constexpr std::string_view CM = "cm";
}  // namespace KES_OPERATOR

namespace GET_RESULT_LOOP_INTERVAL {
inline constexpr int INTERVAL_FOREGROUND = 10;
inline constexpr int INTERVAL_BACKGROUND = 60;
}  // namespace GET_RESULT_LOOP_INTERVAL

namespace FREE_STATUE {
inline constexpr int NO_FREE = 0;
inline constexpr int IN_FREE = 1;
inline constexpr int ORDERING = 2;
}  // namespace FREE_STATUE

namespace ORDER_STATUE {
inline constexpr int INIT_ORDER = 0;
inline constexpr int SUCCESS_ORDER = 1;
inline constexpr int TRY_ORDER = 2;
inline constexpr int FAIL_ORDER = 3;
}  // namespace ORDER_STATUE

namespace RECEIVE_ERROR_CODE {
inline constexpr int CUR_PHONE_ALREADY_RECEIVE = 5001009;
inline constexpr int CUR_ACCOUNT_ALREADY_RECEIVE = 5001010;
inline constexpr int INVALID_TOKEN = 5001011;
inline constexpr int KESYUN_ERROR = 5001012;
inline constexpr int MASK_TOKEN_NOT_MATCH = 5001014;
}  // namespace RECEIVE_ERROR_CODE

namespace RECEIVE_FAIL_TYPE {
inline constexpr int SERVER_RESULT = 1;
inline constexpr int TOME_OUT = 2;
}  // namespace RECEIVE_FAIL_TYPE

class KesDataPkg final : public Vendor {
 public:
  static constexpr std::string_view kChannel = "KES_DATA_PKG";
  // The login type of the one-tap phone authentication.
  static constexpr std::string_view AUTH_VENDOR_NAME = "PHONE_AUTH";
  // How long a receive order is polled, in milliseconds.
  static constexpr double kPollLimitMs = 1'200'000;

  explicit KesDataPkg(Sdk& sdk);

  // Always cb(true); without a secret (in the options or the package meta file) it does nothing else.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void init_with(const Value& opt, const Callback& cb);
  bool is_support();
  // "CTCC", "CUCC", "CMCC", another text of the host, or nil.
  Value get_current_carrier_name();
  // cb(true, mask) or cb(false[, code, body]).
  void get_mobile_mask_number(Callback cb);
  // {protocol_name, protocol_url} that came with the mask, or nil.
  Value get_protocol(const Value& mask) const;
  // cb(true, token) or cb(false[, code, body]).
  void get_auth_token(Callback cb);
  // cb(true, status) or cb(false, code, message).
  void is_current_mask_free(const Value& op, const Value& mask, Callback cb);
  // cb(true, order id) or cb(false[, code, message]).
  void request_free_data_pack(const Value& op, const Value& mask, const Value& verify_token, Callback cb);
  // cb(true, status) or cb(false).
  void get_request_result(const Value& mask, const Value& order_id, Callback cb);
  // cb(true), cb(false) for a failed order, cb(false, TOME_OUT) after 20 minutes. One poll at a time: a new
  // one, or `stop_request_result_loop`, ends the earlier one without a report.
  void start_request_result_loop(const Value& mask, const Value& order_id, Callback cb);
  void stop_request_result_loop() { polls_.advance(); }
  // Counts from the next wait on.
  void set_loop_interval(const Value& interval);
  bool is_eligible(const Value& mask) const;
  // The stored order of the mask while it is in progress, or nil.
  Value get_ordering_order(const Value& mask) const;
  // cb(true, host map) or cb(false, code, message).
  void exchange_CDN_host(const Value& mask, const Value& hosts, Callback cb);
  // The cached record, taken out; a new fetch refills it. Nil when none is cached.
  Value get_mobile_number_info_cache();
  // cb(record): {succ true, number, carrier, protocol {name, url}} or {succ false, code, msg}.
  void get_mobile_number_info(Callback cb = {});
  // The one-tap phone login, exported as "login": cb(true, token, "") or cb(false, code, message).
  void phone_login(const Value& ext, Callback cb);

  void describe(Exports& exports) override;

 private:
  Value service_data(const Value& fields) const;
  void poll(Generation::Mark poll, const Value& order_id, double started_ms, const Callback& cb);
  void wait(Generation::Mark poll, const Value& order_id, double started_ms, const Callback& cb);
  void fetch_number_info(Callback cb);

  Value settings_ = map();
  std::map<std::string, Value, std::less<>> protocols_;
  std::map<std::string, Value, std::less<>> orders_;
  std::map<std::string, Value, std::less<>> eligibility_;
  Generation polls_;
  double interval_ = GET_RESULT_LOOP_INTERVAL::INTERVAL_FOREGROUND;
  Value number_info_;
};

}  // namespace vuvodez
