#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_runtime_modules(Catalog& catalog) {
  // Modules, by dotted name.
}

}  // namespace vuvodez
