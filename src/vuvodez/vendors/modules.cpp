#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/vendors/adapters.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/custom/custom_service.h"
#include "vuvodez/vendors/device_id/device_id.h"
#include "vuvodez/vendors/device_id/kesgames_device_id.h"
#include "vuvodez/vendors/device_id/overseas_device_id.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/home/kesgames_qr.h"
#include "vuvodez/vendors/home/qk_login_proxy.h"
#include "vuvodez/vendors/home/qk_protocol.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/social/social.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

void list_vendors_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add("vendors.vendor", [](Sdk&, Exports& exports) { Vendor::describe_class(exports); });
  catalog.add<Zuvoze>("vendors.zuvoze");
  catalog.add<VendorRegistry>("vuvodez_vendors");
  catalog.add<ChannelManager>("vuvodez_channel_manager");
  catalog.add<CustomService>("custom.vuvodez_custom_service");
  catalog.alias("vuvodez_custom_service", "custom.vuvodez_custom_service");
  catalog.add<OverseaApplog>("vendors.oversea_applog");
  catalog.add<Social>("social.vuvodez_social");
  catalog.alias("vuvodez_social", "social.vuvodez_social");
  catalog.add<DeviceId>("device_id.vuvodez_device_id");
  catalog.add<DeviceIdModel>("device_id.base_device_id");
  catalog.add<KesgamesDeviceId>("device_id.kesgames_device_id");
  catalog.add<OverseasDeviceId>("device_id.overseas_device_id");
  catalog.add<QkProtocol>("protocal.vuvodez_qk_protocal");
  catalog.add<QkApi>("protocal.qk_api");
  catalog.add<KesgamesQr>("vendors.kesgames");
  catalog.add<KesgamesConfig>("vendors.kesgames_config");
  catalog.add<QkLoginProxy>("vendors.qk_login_proxy");
  for (const AdapterEntry& adapter : list_adapters()) {
    catalog.add(adapter.module,
                [adapter](Sdk& sdk, Exports& exports) { exports.include(adapter.load(sdk)); });
  }
}

}  // namespace vuvodez
