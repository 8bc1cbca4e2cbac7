#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_log_modules(Catalog& catalog) {
  // Modules, by dotted name.
}

}  // namespace vuvodez
