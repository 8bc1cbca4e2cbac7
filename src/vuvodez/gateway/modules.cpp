#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session.h"

namespace vuvodez {

void list_gateway_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<Session>("quarvel_data_provider");
}

}  // namespace vuvodez
