#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/access_checks.h"
#include "vuvodez/gateway/binding.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/legacy_billing.h"
#include "vuvodez/gateway/legacy_login.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/roles.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/gateway/uuid_login.h"

namespace vuvodez {

void list_gateway_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<Gateway>("vuvodez_quarvel");
  catalog.add<Roles>("vuvodez_quarvel");
  catalog.add<LegacyLogin>("vuvodez_quarvel");
  catalog.add<AccountBinding>("vuvodez_quarvel");
  catalog.add<ServerLists>("vuvodez_quarvel");
  catalog.add<UuidLogin>("vuvodez_quarvel");
  catalog.add<AccessChecks>("vuvodez_quarvel");
  catalog.add<ConfigCenter>("vuvodez_config_center");
  catalog.add<CdnConfig>("vuvodez_quarvel_config");
  catalog.add<Profile>("vuvodez_tesh");
  catalog.add<UserInfoApi>("server_api.vuvodez_user_info");
  catalog.add<LegacyBilling>("vuvodez_gpb");
  catalog.add<Session>("quarvel_data_provider");
}

}  // namespace vuvodez
