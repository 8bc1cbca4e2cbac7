#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/calendar.h"
#include "vuvodez/platform/calendar_events.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/media.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/platform/qr_code.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/platform/sensor.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"

namespace vuvodez {

void list_platform_modules(Catalog& catalog) {
  catalog.add<HostCalls>("vuvodez");
  catalog.add<Timer>("vuvodez", "Timer");
  catalog.add<Sysinfo>("vuvodez", "Sysinfo");
  catalog.add<Sdkinfo>("vuvodez", "Sdkinfo");
  catalog.add<WebView>("vuvodez", "WebView");
  catalog.add<Modal>("vuvodez", "Modal");
  catalog.add<Toast>("vuvodez", "Toast");
  catalog.add<Loading>("vuvodez", "Loading");
  catalog.add<Media>("vuvodez", "Media");
  catalog.add<Permission>("vuvodez", "Permission");
  catalog.add<QRCode>("vuvodez", "QRCode");
  catalog.add<Sensor>("vuvodez", "Sensor");
  catalog.add<Calendar>("vuvodez", "Calendar");
  catalog.add<AppEvents>("vuvodez");
  catalog.add<DeviceFeatures>("vuvodez");
  catalog.add("vuvodez", [](Sdk& sdk, Exports& exports) {
    sdk.use<WebView>().describe_for_facade(exports);
    if (sdk.os() != Os::kAndroid) return;
    exports.of(sdk.use<Sysinfo>()).function("get_device_info_list", &Sysinfo::get_device_info_list);
    exports.of(sdk.use<Permission>())
        .function("goto_application_settings", &Permission::goto_application_settings);
  });
  catalog.add<CalendarEvents>("vuvodez_calendar");
  // The facade is the binding of whichever OS runs it.
  for (const char* binding : {"vuvodez_android", "vuvodez_ios", "vuvodez_windows"})
    catalog.alias(binding, "vuvodez");
  catalog.add<KeyStore>("vuvodez", "KeyStore");
  catalog.add<SPRawKeyStore>("vuvodez", "SPRawKeyStore");
  catalog.add("vuvodez", [](Sdk& sdk, Exports& exports) {
    exports.group("UnRecoverKeyStore").include(unrecoverable_key_store(sdk));
  });
  // Modules, by dotted name.
  catalog.add<HttpTransport>("vuvodez", "HTTP");
  catalog.add<FileSystem>("vuvodez", "File");
  catalog.add<StdFile>("stdfile");
}

}  // namespace vuvodez
