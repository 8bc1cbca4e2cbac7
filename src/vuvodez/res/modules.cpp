#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/namespace_res_facade.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/windows_updater.h"

namespace vuvodez {

void list_res_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<ResModelFactory>("res.mivo_res_model_factory");
  catalog.add<LocalResStore>("res.mivo_res_type_model");
  catalog.add<Resources>("res.vuvodez_res");
  catalog.add<NamespaceDispatcher>("res.mivo_namespace_dispatcher");
  catalog.add<ResLog>("res.mivo_res_log");
  catalog.add<WindowsUpdater>("windows_launcher.updater");
  catalog.add<AppUpdate>("app_update.app_update");
  catalog.add<BaseVuvodezRes>("res.base_vuvodez_res");
  catalog.add<CustomResFacade>("res.custom_res_facade");
  catalog.add<GameResFacade>("res.game_res_facade");
  catalog.add<OfflinePages>("res.brisla.vuvodez_brisla");
}

}  // namespace vuvodez
