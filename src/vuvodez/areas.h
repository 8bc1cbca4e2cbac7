// Each area lists its modules by dotted name in one plain function, in its modules.cpp.
#pragma once

namespace vuvodez {

class Catalog;

void list_runtime_modules(Catalog& catalog);
void list_platform_modules(Catalog& catalog);
void list_libs_modules(Catalog& catalog);
void list_log_modules(Catalog& catalog);
void list_gateway_modules(Catalog& catalog);
void list_webview_modules(Catalog& catalog);
void list_vendors_modules(Catalog& catalog);
void list_account_modules(Catalog& catalog);
void list_push_modules(Catalog& catalog);
void list_res_modules(Catalog& catalog);
void list_cloud_game_modules(Catalog& catalog);
void list_chat_modules(Catalog& catalog);
void list_friend_modules(Catalog& catalog);
void list_player_modules(Catalog& catalog);
void list_services_modules(Catalog& catalog);
void list_apm_modules(Catalog& catalog);
void list_native_modules(Catalog& catalog);

// All of the above.
void list_modules(Catalog& catalog);

}  // namespace vuvodez
