#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_player_modules(Catalog& catalog) {}

}  // namespace vuvodez
