#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/container/queue.h"
#include "vuvodez/apm/common/file_utils.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/apm/common/string_utils.h"
#include "vuvodez/apm/common/tb_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/common/vuvodez_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/config/flamegraph_config.h"
#include "vuvodez/apm/dorix.h"
#include "vuvodez/apm/error/err_utils.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/log/bucket/registry.h"
#include "vuvodez/apm/log/formatter.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/log/logger.h"
#include "vuvodez/apm/profile/flamegraph.h"
#include "vuvodez/apm/profile/mem_profiling.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/apm/stats/app_stats.h"
#include "vuvodez/apm/stats/call_stats.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/common.h"
#include "vuvodez/apm/stats/engine_stats.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/apm/trace/collector.h"
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_apm_modules(Catalog& catalog) {
  catalog.add<Apm>("apm");
  catalog.add<ApmGlobal>("apm.common.global");
  catalog.add("apm.common.version", describe_apm_version);
  catalog.add<ApmTime>("apm.common.time");
  catalog.add<RateLimit>("apm.common.ratelimit");
  catalog.add<ApmUtils>("apm.common.utils");
  catalog.add<TbUtils>("apm.common.tb_utils");
  catalog.add<JsonUtils>("apm.common.json_utils");
  catalog.add<ErrUtils>("apm.error.err_utils");
  catalog.add<ApmHostUtils>("apm.common.vuvodez_utils");
  catalog.add<FlamegraphConfig>("apm.config.flamegraph_config");
  catalog.add<Flamegraph>("apm.profiling.flamegraph");
  catalog.add<MemProfiling>("apm.profiling.mem_profiling");
  catalog.add<ApmLog>("apm.log.init");
  catalog.alias("apm.log", "apm.log.init");
  catalog.add<LoggerHub>("apm.log.logger");
  catalog.add("apm.log.vconfig", [](Sdk&, Exports& exports) {
    exports.constant("max_level", ApmLog::kMaxVerbose);
    exports.constant("available_fnames", list({"Warning", "Warningf", "WarningS", "Info", "Infof", "InfoS",
                                               "Debug", "Debugf", "DebugS"}));
  });
  catalog.add<BucketRegistry>("apm.log.bucket.init");
  catalog.add<ApmLogFormatter>("apm.log.formatter");
  catalog.add("apm.common.string_utils", describe_apm_string_utils);
  catalog.add("apm.common.container.queue", describe_apm_queue);
  catalog.add("apm.common.file_utils", [](Sdk&, Exports& exports) {
    exports.function("get_file_name", [](const Value& path) { return get_file_name(path); });
  });
  catalog.add<Configurator>("apm.config.configurator");
  catalog.add("apm.config.collect_filter", describe_collect_filter);
  catalog.add("apm.config.helper", describe_config_helper);
  catalog.add<Labeler>("apm.label.labeler");
  catalog.add<ApmStore>("apm.store.store");
  catalog.add<ApmEvent>("apm.event.event");
  catalog.add<TraceCollector>("apm.trace.collector");
  catalog.add<ApmReporter>("apm.reporter.reporter");
  catalog.add<OtlpHttp>("apm.reporter.otlp_http");
  catalog.add<Dorix>("apm.dorix");
  catalog.add<Metrics>("apm.common.metrics");
  catalog.add<StatsRegistry>("apm.stats.stats");
  catalog.add<SelfStats>("apm.stats.apm_stats");
  // A running variance does not cross the bridge: a made one answers "".
  catalog.add("apm.common.math_utils",
              [](Sdk&, Exports& exports) { exports.function("new_variance", [] { return Value(""); }); });
  catalog.add<StatsCommon>("apm.stats.common");
  catalog.add<StatsCollector>("apm.stats.collector");
  catalog.add<AbnormalMetricsCallback>("apm.stats.abnormal_metrics_callback");
  catalog.add<AppStats>("apm.stats.app_stats");
  catalog.add<ApiStats>("apm.stats.api_stats");
  catalog.add<RpcStats>("apm.stats.rpc_stats");
  catalog.add<EngineStats>("apm.stats.engine_stats");
  catalog.add<EngineStatsMivo2d>("apm.stats.engine_stats_mivo2d");
  catalog.add<EngineStatsUnity>("apm.stats.engine_stats_unity");
}

}  // namespace vuvodez
