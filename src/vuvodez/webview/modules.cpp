#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_webview_modules(Catalog& catalog) {
  // Modules, by dotted name.
}

}  // namespace vuvodez
