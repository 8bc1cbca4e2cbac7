#include "vuvodez/apm/apm_package.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/dorix.h"
#include "vuvodez/apm/error/err_utils.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/apm/stats/call_stats.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/engine_stats.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/apm/trace/collector.h"

namespace vuvodez {
namespace {

// What the rest of the SDK reaches of the package.
class PackageMonitor final : public PerformanceMonitor {
 public:
  explicit PackageMonitor(Sdk& sdk) : sdk_(sdk) {}

  void init() override { sdk_.use<Apm>().init(); }
  void post(std::string_view event_name, const Value& labels, const Value& trace_id, std::string_view message,
            const Value& stats) override {
    sdk_.use<ApmEvent>().post(event_name, labels, trace_id, message, stats);
  }
  void collect(const MivoSpan& span) override { sdk_.use<TraceCollector>().collect(TracedSpan(span)); }
  void add_dynamic_label(std::string_view key, Callback value_of) override {
    sdk_.use<Dorix>().add_dynamic_label(key, value_of, list());
  }
  void count_platform_api_call(std::string_view server, std::string_view api, const Value& status,
                               const Value& cost_ms, Method method) override {
    sdk_.use<Dorix>().count_platform_api_call(server, api, status, cost_ms, static_cast<int>(method));
  }

 private:
  Sdk& sdk_;
};

}  // namespace

void ApmPackage::load() {
  // The package's own counters take their room before any series of the game's can.
  use<SelfStats>();
  use<ErrUtils>();
  use<Labeler>();
  use<ApmStore>();
  use<ApmReporter>();
  use<StatsCollector>();
  use<ApiStats>();
  use<RpcStats>();
  use<EngineStats>();
  if (!monitor_) monitor_ = std::make_unique<PackageMonitor>(sdk());
}

}  // namespace vuvodez
