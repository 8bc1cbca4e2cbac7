#include "vuvodez/account/age_mark/age_mark.h"
#include "vuvodez/account/qrcode/gateway_qr_login.h"
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_account_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<AgeMark>("age_mark.age_mark");
  catalog.add<GatewayQrLogin>("server_api.quarvel_ex");
}

}  // namespace vuvodez
