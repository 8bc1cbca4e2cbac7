#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_cloud_game_modules(Catalog& catalog) {}

}  // namespace vuvodez
