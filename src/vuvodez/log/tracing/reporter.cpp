#include "vuvodez/log/tracing/reporter.h"

#include "vuvodez/apm/apm_package.h"
#include "vuvodez/log/tracing/tracer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void MivoRemoteReporter::report_span(const MivoSpan& span) {
  if (PerformanceMonitor* monitor = sdk_.use<ApmPackage>().monitor()) {
    monitor->collect(span);
  } else {
    sdk_.use<Log>().debug(kTracingLogTag, "collector not exist");
  }
}

}  // namespace vuvodez
