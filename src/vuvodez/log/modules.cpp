#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/log/api_log.h"

namespace vuvodez {

void list_log_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<ApiLog>("vuvodez_log_mgr");
}

}  // namespace vuvodez
