// `vendors.asa_info`, the vendor "ASA": the Search Ads attribution of an iOS device in a home-market build.
// The native side gives an attribution token (iOS 14.3 on) or the older attribution dictionary; a token is
// exchanged at Apple's attribution service, and whatever came of it is uploaded to the platform's log
// service. `init` answers at once; the flow runs once per process and tells its end only to statistics.
#pragma once

#include <memory>
#include <string>

#include "vuvodez/vendors/attribution/attribution_upload.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

namespace asa_error {
inline constexpr int TOKEN = 10000;
inline constexpr int ASA_INFO_HIGH = 10001;
inline constexpr int ASA_INFO_LOW = 20000;
inline constexpr int LESS_IOS_10 = 30000;
inline constexpr int UPLOAD_PLATFORM_FAIL = 40000;
}  // namespace asa_error

class SearchAds final : public Vendor {
 public:
  explicit SearchAds(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Runs the flow in a home-market build on iOS.
  void asa_action();

  // For tools: while the switch is on, the attribution flag of every record is replaced by the value.
  Values get_mock_attribution() const;
  void update_mock_attribution_option(bool is_on) { is_mock_on_ = is_on; }
  void update_mock_attribution_value(const Value& value) { mock_value_ = value; }
  void update_apple_service_url(const std::string& url) { apple_service_url_ = url; }

  // The steps, and what follows a failure of each.
  void call_native();
  void call_native_retry_action(const Value& failure, bool is_timeout);
  void request_apple_service(const std::string& token);
  void request_apple_service_retry_action(const std::string& token, const Value& status, bool is_timeout);
  void request_platform_service() { upload_.request_platform_service(); }

  void describe(Exports& exports) override;

 private:
  struct Update {
    Value token, info, error_code, sub_error_code, sub_error_msg;
  };
  void update(const Update& update);
  void on_native_answer(bool succ, const Value& code_or_body, const Value& body);
  void on_apple_answer(const std::string& token, const Value& response);

  Value record_ = map();
  AttributionUpload upload_{sdk(),
                            {.action = "asa",
                             .success_event = "sdk.asa.succ",
                             .failure_event = "sdk.asa.fail",
                             .failure_code = asa_error::UPLOAD_PLATFORM_FAIL,
                             .use_scene = ""},
                            record_};
  RetryCounter native_retries_{3};
  RetryCounter apple_retries_{0};
  bool is_mock_on_ = false;
  Value mock_value_ = false;
  std::string apple_service_url_;
};

}  // namespace vuvodez
