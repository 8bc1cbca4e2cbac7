/*
 * Finds the packaged cloud pages and gives the options they open with. On iOS the host is asked
 * for the bundle's folder at each call; elsewhere the folder is fixed.
 */
#include "vuvodez/cloud_game/cloud_ui/local_pages.h"

#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {

LocalPage cloud_local_page(Sdk& sdk, std::string_view name) {
  std::string path;
  if (sdk.os() == Os::kIos) {
    const std::string bundle = sdk.use<HostCalls>().sync_call("sysinfo_paths")["bundle_path"].text();
    path = concat(bundle, "/cloudgame.bundle/", "cloud_game/", name);
  } else {
    path = concat("/android_asset/demo/js/cloud_game/", name);
  }
  // The Android path begins with a slash, so its url has three after "file:".
  return {concat("file://", path), path};
}

Value cloud_page_options() {
  return map({{"use_fragment", true},
              {"compactMode", true},
              {"hide_close_btn", true},
              {"use_cutout", true},
              {"disable_backkey_press", true}});
}

}  // namespace vuvodez
