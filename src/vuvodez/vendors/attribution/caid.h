// `vendors.cba_info`, the vendor "CBA": uploads the CAID record of an iOS device in a home-market build to
// the platform's log service, for the home market's advertising alliance. `init` answers at once; the flow
// runs once per process and tells its end only to statistics.
#pragma once

#include "vuvodez/vendors/attribution/attribution_upload.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

namespace cba_error {
inline constexpr int GET_CBA_INFO_FAIL = 10000;
inline constexpr int UPLOAD_PLATFORM_FAIL = 20000;
}  // namespace cba_error

class Caid final : public Vendor {
 public:
  explicit Caid(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Runs the flow in a home-market build on iOS.
  void cba_action();
  void request_platform_service() { upload_.request_platform_service(); }

  void describe(Exports& exports) override;

 private:
  Value record_ = map();
  AttributionUpload upload_{sdk(),
                            {.action = "cba",
                             .success_event = "sdk.caid",
                             .failure_event = "sdk.caid",
                             .failure_code = cba_error::UPLOAD_PLATFORM_FAIL,
                             .use_scene = "cba"},
                            record_};
};

}  // namespace vuvodez
