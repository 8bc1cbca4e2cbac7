/*
 * Fills the catalog with the modules of the log area, each under the dotted name by which it is
 * looked up. The names are independent of the C++ class names, so renaming a class does not change
 * its entry, while editing a string here does.
 */
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/apm_bridge.h"
#include "vuvodez/log/crash_trace.h"
#include "vuvodez/log/jf/jf_windows.h"
#include "vuvodez/log/jf/jf_windows_api.h"
#include "vuvodez/log/jf/jf_windows_config.h"
#include "vuvodez/log/jf/jf_windows_params.h"
#include "vuvodez/log/log_collector.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/log/media_log/media_log.h"
#include "vuvodez/log/media_log/media_log_protocol.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/tracing/tags.h"
#include "vuvodez/log/upload_log.h"
#include "vuvodez/log/version_check.h"

namespace vuvodez {

void list_log_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<Stat>("vuvodez_stat");
  catalog.add<QualityLog>("vuvodez_qualitylog");
  catalog.add<ApmBridge>("vuvodez_to_dorix");
  catalog.add<CrashTrace>("vuvodez_trace");
  catalog.add<VersionCheck>("vuvodez_version_check");
  // The tags have no module class: a function fills their exports directly and ignores the Sdk.
  catalog.add("vuvodez_tags", [](Sdk&, Exports& exports) { describe_tracing_tags(exports); });
  catalog.add<JfWindows>("jf_windows");
  catalog.add<JfWindowsConfig>("jf_windows_config");
  catalog.add<JfWindowsParams>("jf_windows_params_manager");
  catalog.add<JfWindowsApi>("base_jf_windows_api");
  catalog.add<MediaLog>("media_log");
  catalog.add<MediaLogProtocol>("media_log_protocal");
  catalog.add<ApiLog>("vuvodez_log_mgr");
  catalog.add<LogFile>("vuvodez_log_file");
  catalog.add<UploadLog>("vuvodez_upload_log");
  catalog.add<LogCollector>("server_api.log_collector_ex");
  // The short name leads to the entry added just above, so both names must be kept in step when
  // that one changes.
  catalog.alias("log_collector_ex", "server_api.log_collector_ex");
  catalog.alias("vuvodez_sentry_log_upload", "sentry.vuvodez_sentry_log_upload");  // In vendors/adapters.cpp.
}

}  // namespace vuvodez
