/*
 * Fills a catalog by passing it to the listing function of each area declared in the header, one
 * after another in a fixed order; a new area is listed once its call is added here.
 */
#include "vuvodez/areas.h"

namespace vuvodez {

void list_modules(Catalog& catalog) {
  list_runtime_modules(catalog);
  list_platform_modules(catalog);
  list_libs_modules(catalog);
  list_log_modules(catalog);
  list_gateway_modules(catalog);
  list_webview_modules(catalog);
  list_vendors_modules(catalog);
  list_account_modules(catalog);
  list_push_modules(catalog);
  list_res_modules(catalog);
  list_cloud_game_modules(catalog);
  list_chat_modules(catalog);
  list_friend_modules(catalog);
  list_player_modules(catalog);
  list_services_modules(catalog);
  list_apm_modules(catalog);
  list_native_modules(catalog);
}

}  // namespace vuvodez
