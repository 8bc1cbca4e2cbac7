#include "vuvodez/vendors/custom/custom_service.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "custom#custom_service";

}  // namespace

CustomService::CustomService(Sdk& sdk) : Module(sdk), show_custom_service(this, &CustomService::show) {}

Vendor* CustomService::find_vendor() {
  if (use<FacadeServices>().is_scan_pkg()) return nullptr;
  VendorRegistry& registry = use<VendorRegistry>();
  const std::vector<std::string> packaged = registry.get_native_vendors(Ability::kCustomService);
  Vendor* first = packaged.empty() ? nullptr : registry.get(packaged.front());
  if (first && first->supports(Ability::kCustomService)) return first;

  for (const auto& [key, vendor] : registry.loaded()) {
    if (vendor->supports(Ability::kCustomService)) return vendor;
  }
  use<Log>().warn(kTag, "no vendor supports the customer service");
  return nullptr;
}

void CustomService::show(const Value& params, Callback cb) {
  const Value options = table_or_empty(params);
  options.set("orientation", options["orientation"].or_else("portrait"));
  if (Vendor* vendor = find_vendor()) return vendor->show_custom_service(options, cb);
  cb(false, CUSTOM_SERVICE::CODE_NOT_SUPPORT, "不支持客服接口");
}

void CustomService::describe(Exports& exports) {
  exports.function("can_show_custom_service", &CustomService::can_show_custom_service);
  exports.function("show_custom_service", show_custom_service);
}

}  // namespace vuvodez
