#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_res_modules(Catalog& catalog) {}

}  // namespace vuvodez
