#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/push/push.h"

namespace vuvodez {

void list_push_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<Push>("push.vuvodez_push");
}

}  // namespace vuvodez
