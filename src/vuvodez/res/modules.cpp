#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/res/windows_updater.h"

namespace vuvodez {

void list_res_modules(Catalog& catalog) { catalog.add<WindowsUpdater>("windows_launcher.updater"); }

}  // namespace vuvodez
