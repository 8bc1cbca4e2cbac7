#include "vuvodez/apm/common/global.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

void ApmGlobal::describe(Exports& exports) {
  exports.constant("MetricTypeEnum",
                   map({{"NoneType", 0}, {"CounterType", 1}, {"GaugeType", 2}, {"AggregateType", 3}}));
  exports.constant("LogLevelEnum",
                   map({{"CRITICAL", 1}, {"ERROR", 2}, {"WARNING", 3}, {"INFO", 4}, {"DEBUG", 5}}));
  exports.constant(
      "DataTypeEnum",
      map({{"STATS_TYPE", 1}, {"EVENT_TYPE", 2}, {"LOG_TYPE", 3}, {"TRACE_TYPE", 4}, {"FILE_TYPE", 5}}));
  exports.constant("DataCgrEnum", map({{"APM_STATS", APM_STATS},
                                       {"API_STATS", API_STATS},
                                       {"RPC_STATS", RPC_STATS},
                                       {"APM_EVENT_STATS", APM_EVENT_STATS},
                                       {"APM_EVENT_LOG", APM_EVENT_LOG},
                                       {"APM_LOG", APM_LOG},
                                       {"APM_SPAN", APM_SPAN}}));
  exports.constant("OpEnum", map({{"GE", 0}, {"GT", 1}, {"LE", 2}, {"LT", 3}, {"EQ", 4}, {"NE", 5}}));
  using namespace http_status;
  exports.constant(
      "HTTPStatusCodeEnum",
      map({VUVODEZ_NAMED(UNKOWN), VUVODEZ_NAMED(SUCC), VUVODEZ_NAMED(BAD_REQUST),
           VUVODEZ_NAMED(TOO_MANY_REQUEST), VUVODEZ_NAMED(INTERNAL_ERR), VUVODEZ_NAMED(BAD_GATEWAY),
           VUVODEZ_NAMED(SERVICE_UNAVAILABLE), VUVODEZ_NAMED(GATEWAY_TIMEOUT)}));
  exports.constant("namespace_api_stats", namespace_api_stats);
  exports.constant("namespace_apm_stats", namespace_apm_stats);
  exports.constant("namespace_app_stats", namespace_app_stats);
  exports.constant("namespace_eng_stats", namespace_eng_stats);
  exports.constant("namespace_rpc_stats", namespace_rpc_stats);
  exports.constant("labels_kv_concate_str", labels_kv_concate_str);
  exports.constant("labels_kvpair_concate_str", labels_kvpair_concate_str);
  exports.function("set_dorix_sdk_initialized", &ApmGlobal::set_dorix_sdk_initialized);
  exports.function("is_dorix_sdk_initialized", &ApmGlobal::is_dorix_sdk_initialized);
  exports.function("set_is_old_unity_project", &ApmGlobal::set_is_old_unity_project);
  exports.function("is_old_unity_project", &ApmGlobal::is_old_unity_project);
  exports.function("set_disable_debug_stack", &ApmGlobal::set_disable_debug_stack);
  exports.function("disable_debug_stack", &ApmGlobal::disable_debug_stack);
}

void describe_apm_version(Sdk&, Exports& exports) { exports.constant("VERSION", APM_VERSION); }

}  // namespace vuvodez
