#include "vuvodez/account/age_mark/age_mark.h"
#include "vuvodez/account/history/nemor_config.h"
#include "vuvodez/account/history/nemor_history.h"
#include "vuvodez/account/history/official_history.h"
#include "vuvodez/account/history/skyrel_config.h"
#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/qrcode/gateway_qr_login.h"
#include "vuvodez/account/user_center/account_gateway.h"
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
  catalog.add<AccountGateway>("protocal.vuvodez_ov_protocal");
  catalog.add<OfficialHistory>("account.official_history");
  catalog.add<SkyrelHistory>("skyrel_v2.skyrel_v2_history");
  catalog.add<SkyrelConfig>("skyrel_v2.skyrel_v2_config");
  catalog.add<NemorHistory>("nemor.nemor_history");
  catalog.add<NemorConfig>("nemor.nemor_config");
  catalog.add("overseas.protocol", &bridge_response::describe);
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
