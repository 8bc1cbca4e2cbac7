#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_native_modules(Catalog& catalog) {}

}  // namespace vuvodez
