#include "vuvodez/apm/apm_package.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/event/event.h"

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
  // TODO(apm): the trace collector.
  void collect(const MivoSpan&) override {}
  // TODO(apm): the labeler's dynamic labels.
  void add_dynamic_label(std::string_view, Callback) override {}
  // TODO(apm): the built-in API statistics.
  void count_platform_api_call(std::string_view, std::string_view, const Value&, const Value&,
                               Method) override {}

 private:
  Sdk& sdk_;
};

}  // namespace

void ApmPackage::load() {
  if (!monitor_) monitor_ = std::make_unique<PackageMonitor>(sdk());
}

}  // namespace vuvodez
