// What the resource area reads from outside: the page cache file, the page packages of the configuration
// centre, a start-up update information record, and the version-check reply of the app-update prompt. The
// input is one JSON text, read in each of these roles.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/res/startup/startup_res_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  const Value decoded = json::decode(input.rest);

  const std::string cache =
      concat(device.host().service<sandbox::FileService>().files_dir(), "/vuvodez_brisla_res/config");
  sandbox::disk::write(sandbox::disk::local_path(input.os, cache), input.rest);
  OfflinePages& pages = sdk.use<OfflinePages>();
  pages.init();
  pages.update_data_with_config(map({{"namespace", "bz_h5_res"}, {"config", decoded}}));
  pages.update_data_with_config(decoded);
  pages.get_url_from_cache("https://act.example.com/a/index.html?x=1");
  pages.get_url_infos_from_cache("https://act.example.com/a/index.html", std::nullopt);

  sdk.use<AppUpdate>().open_app_update_modal(decoded, {});
  sdk.use<AppUpdate>().check_update_info(decoded, [](Args) {});

  sdk.use<StartupResConfig>().update_game_startup_res_update_infos(decoded);
  sdk.use<StartupResManager>().startup_check_update(map({{"current_res_info_arr", decoded}}), decoded,
                                                    decoded);
  fuzz::settle(device);
  return 0;
}
