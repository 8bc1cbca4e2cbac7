#include "vuvodez/vendors/attribution/caid.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_cba_info#";

}  // namespace

Caid::Caid(Sdk& sdk) : Vendor(sdk, "CBA", operations_of<Caid>()) {}

void Caid::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cba_action();
  cb(true);
}

void Caid::cba_action() {
  if (use<Config>().is_multi_region() || !on_ios()) return;
  const Value caid = use<DeviceFeatures>().get_cba_tweleve_info();
  if (!caid.is_table()) {
    use<Log>().warn(kTag, "get cba info fail, native version too low");
    record_.set("error_code", cba_error::GET_CBA_INFO_FAIL);
    return upload_.final_report();
  }
  const Value data = record_["data"].is_table() ? record_["data"] : map();
  data.update(caid);
  record_.set("data", data);
  request_platform_service();
}

void Caid::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("ERROR_CODE", map({{"GET_CBA_INFO_FAIL", cba_error::GET_CBA_INFO_FAIL},
                                      {"UPLOAD_PLATFORM_FAIL", cba_error::UPLOAD_PLATFORM_FAIL}}));
  exports.function("cba_action", &Caid::cba_action);
  exports.function("request_platform_service", &Caid::request_platform_service);
  exports.function("request_platform_service_retry_action",
                   [this](const Value& code, const Value& msg, bool is_timeout) {
                     upload_.request_platform_service_retry_action(code, msg, is_timeout);
                   });
}

}  // namespace vuvodez
