#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/reporter/reporter.h"
#include "vuvodez/apm/store/store.h"
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_apm_modules(Catalog& catalog) {
  catalog.add<Apm>("apm");
  catalog.add<Configurator>("apm.config.configurator");
  catalog.add<Labeler>("apm.label.labeler");
  catalog.add<ApmStore>("apm.store.store");
  catalog.add<ApmEvent>("apm.event.event");
  catalog.add<ApmReporter>("apm.reporter.reporter");
  catalog.add<OtlpHttp>("apm.reporter.otlp_http");
}

}  // namespace vuvodez
