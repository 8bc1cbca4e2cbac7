#include "vuvodez/account/age_mark/age_mark.h"
#include "vuvodez/account/qrcode/gateway_qr_login.h"
#include "vuvodez/account/user_center/guest_model.h"
#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_account_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<UserCenterProtocol>("user_center.usercenter_protocal");
  catalog.add<UserCenterApi>("user_center.usercenter_api");
  catalog.add<UserCenter>("user_center.vuvodez_usercenter");
  catalog.add<SystemConfig>("user_center.system_config");
  catalog.add<GuestToken>("user_center.ulto_token_manager");
  catalog.add<UltoTokenModel>("user_center.ulto_token_model_base");
  catalog.add<OverseaUltoTokenModel>("user_center.ulto_token_oversea_model");
  catalog.add<AgeMark>("age_mark.age_mark");
  catalog.add<GatewayQrLogin>("server_api.quarvel_ex");
}

}  // namespace vuvodez
