/*
 * Enters the resource area's modules in the catalog, each under a dotted name. Entries come in two
 * forms: a module class given as the template argument, or a describe function that fills an
 * export table for code whose objects are made elsewhere.
 */
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/res/code_package_init.h"
#include "vuvodez/res/code_package_update.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_stat.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_src/android_cloud_cn_oss_model.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/model/src_adapters/android_cloud_cn_oss_source.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/namespace_res_facade.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/res/predownload/predownload_res.h"
#include "vuvodez/res/predownload/predownload_shell.h"
#include "vuvodez/res/res_download.h"
#include "vuvodez/res/res_facade.h"
#include "vuvodez/res/res_facade_v2.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/res/startup/startup_res_manager.h"
#include "vuvodez/res/startup/update_task.h"
#include "vuvodez/res/ui/download_presenter.h"
#include "vuvodez/res/windows_updater.h"

namespace vuvodez {

// The names are written out by hand and do not follow the class names or the folders:
// CodePackageInit stands under "res.vuvodez_res_manager", while StartupResManager has
// "res.startup_res_manager". Renaming a class therefore leaves its entry as it is, whereas
// changing a text here changes the name under which the module is listed.
void list_res_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<ResModelFactory>("res.mivo_res_model_factory");
  // The store stands under the type model's name; MivoResTypeModel itself is an abstract base and
  // has no entry of its own.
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
  catalog.add<HttpResUtils>("res.mivo_http_res_utils");
  catalog.add<HttpDownloadStat>("res.http_download_stat");
  // The download models and tasks are made by the factory; their modules hold their tables, and the
  // single-file model's also its class-level destination functions.
  catalog.add("res.mivo_res_model_base", describe_model_base);
  catalog.add("res.http_download_task", describe_download_task_tables);
  catalog.add("res.mivo_http_download_model", describe_download_model_tables);
  catalog.add("res.http_download_multi_task", describe_multi_task_tables);
  catalog.add("res.mivo_http_download_multi_model", describe_multi_model_tables);
  catalog.add("res.android_cloud_cn_oss_model", describe_android_cloud_model);
  // AndroidCloudResSource derives from Module, yet only its constants are listed, through the
  // function that exports FILE_LIST_CHECK_STATE.
  catalog.add("res.android_cloud_cn_oss_source", describe_android_cloud_source);
  catalog.add("res.mivo_res_source", describe_mivo_res_source);
  catalog.add<AndroidNotifPresenter>("res.download_android_notif_presenter");
  catalog.add<ResStat>("res.res_stat");
  catalog.add<StartupResConfig>("res.startup.startup_res_config");
  catalog.add<StartupResManager>("res.startup_res_manager");
  // StartupUpdateTask::describe takes only the exports, so the lambda drops the Sdk to fit the
  // form of the other describe functions. It captures nothing and creates no task.
  catalog.add("res.startup.modules.update_task",
              [](Sdk&, Exports& exports) { StartupUpdateTask::describe(exports); });
  catalog.add<ResFacade>("res.vuvodez_res_facade");
  catalog.add<ResFacadeV2>("res.vuvodez_res_facade_v2");
  catalog.add<CodePackageUpdate>("res.vuvodez_vesk_update");
  catalog.add<CodePackageInit>("res.vuvodez_res_manager");
  catalog.add<ResDownload>("res.vuvodez_res_download");
  catalog.add<PredownloadRes>("predownload.predownload_res");
  catalog.add<PredownloadShell>("predownload.vuvodez_predownload");
}

}  // namespace vuvodez
