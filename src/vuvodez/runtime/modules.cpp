#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/bridge.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/device_params.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/foreign_call.h"
#include "vuvodez/runtime/general_tools.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/json_front.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/module_tags.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/permission_descriptions.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/runtime/support.h"
#include "vuvodez/runtime/text_tables.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/ui_manager.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {

void list_runtime_modules(Catalog& catalog) {
  catalog.add<Bridge>("vuvodez_bridge_adapter");
  catalog.add<ForeignCall>("vuvodez_foreign_call");
  catalog.add<HostJson>("vuvodez_host_json");
  catalog.add<JsonFront>("vuvodez_json");
  catalog.add<Log>("vuvodez_log");
  catalog.add<Topics>("vuvodez_topic");
  catalog.add<UiManager>("vuvodez_ui_manager");
  catalog.add("native.utils.Utils", [](Sdk&, Exports& exports) { native_reply::describe(exports); });
  catalog.add("vuvodez_constants", [](Sdk&, Exports& exports) { describe_constants(exports); });
  catalog.add("vuvodez_module", describe_module_tags);
  catalog.add("vuvodez", [](Sdk& sdk, Exports& exports) {
    sdk.use<Log>().describe_for_facade(exports);
    describe_support_names(exports);
  });
  // Modules, by dotted name.

  catalog.add<Facade>("vuvodez");
  catalog.add<FacadeServices>("vuvodez");
  catalog.add<PackageMeta>("vuvodez");
  catalog.add<ServerTime>("vuvodez");
  catalog.add<Config>("vuvodez", "CONFIG");
  catalog.add<DeviceParams>("vuvodez", "Sysinfo");
  catalog.add<PermissionDescriptions>("vuvodez", "Permission");
  catalog.add("vuvodez", describe_string_utils);
  catalog.add("vuvodez", describe_value_stores);

  catalog.add<Init>("vuvodez_init");
  catalog.add<Config>("vuvodez_config");
  catalog.add<PackageInfo>("user_info_manager");
  catalog.add<Support>("vuvodez_support");
  catalog.add("vuvodez_utils", describe_general_tools);
  catalog.add("vuvodez_utils", describe_shared_string_utils);
  catalog.add("version", describe_versions);
  catalog.add("gitinfo", describe_gitinfo);

  catalog.add<Lang>("vuvodez_lang");
  catalog.add<UiStrings>("lang.util");
  catalog.add<ResultTexts>("vuvodez_resource");
  list_text_tables(catalog);
}

}  // namespace vuvodez
