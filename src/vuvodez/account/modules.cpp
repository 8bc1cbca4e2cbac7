#include "vuvodez/account/age_mark/age_mark.h"
#include "vuvodez/account/agreement/agreement.h"
#include "vuvodez/account/challenge/challenge.h"
#include "vuvodez/account/history/nemor_config.h"
#include "vuvodez/account/history/nemor_history.h"
#include "vuvodez/account/history/official_history.h"
#include "vuvodez/account/history/skyrel_config.h"
#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/overseas/overseas_login.h"
#include "vuvodez/account/overseas/overseas_user.h"
#include "vuvodez/account/qrcode/account_page_scan.h"
#include "vuvodez/account/qrcode/forum_qr_login.h"
#include "vuvodez/account/qrcode/gateway_qr_login.h"
#include "vuvodez/account/qrcode/login_modules.h"
#include "vuvodez/account/qrcode/qrcode.h"
#include "vuvodez/account/qrcode/scan_package_page.h"
#include "vuvodez/account/realname/adult_limit.h"
#include "vuvodez/account/realname/heartbeat.h"
#include "vuvodez/account/realname/page_addresses.h"
#include "vuvodez/account/realname/popup_handler.h"
#include "vuvodez/account/realname/realname_info.h"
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
  catalog.add<OverseasLogin>("overseas.login");
  catalog.add<OverseasUser>("overseas.user");
  catalog.add<UserCenterApi>("user_center.usercenter_api");
  catalog.add<UserCenter>("user_center.vuvodez_usercenter");
  catalog.add<SystemConfig>("user_center.system_config");
  catalog.add<GuestToken>("user_center.ulto_token_manager");
  catalog.add<UltoTokenModel>("user_center.ulto_token_model_base");
  catalog.add<OverseaUltoTokenModel>("user_center.ulto_token_oversea_model");
  catalog.add<AgeMark>("age_mark.age_mark");
  catalog.alias("age_mark", "age_mark.age_mark");
  catalog.add<Agreement>("agreement.vuvodez_agreement");
  catalog.alias("vuvodez_agreement", "agreement.vuvodez_agreement");
  catalog.add<LoginChallenge>("vardix.vuvodez_vardix");
  catalog.alias("vuvodez_vardix", "vardix.vuvodez_vardix");
  catalog.add<PopupHandler>("realname.vuvodez_popup_handler");
  catalog.add<PageAddresses>("realname.vuvodez_popup_handler");
  catalog.add<PlayTimeHeartbeat>("realname.vuvodez_realname_heartbeat");
  catalog.add<RealnameInfo>("realname.realname_info");
  catalog.add<AdultLimit>("realname.realname_adult_limit");
  catalog.add<QrCodeDispatcher>("qrcode.vuvodez_qrcode");
  catalog.alias("vuvodez_qrcode", "qrcode.vuvodez_qrcode");
  catalog.add<QrLoginV1>("qrcode.login");
  catalog.add<QrLoginV2>("qrcode.login_v2");
  catalog.add<ForumQrLogin>("qrcode.bbs");
  catalog.add<AccountPageScan>("qrcode.vuvodez_h5_scan_login");
  catalog.add<ScanPackagePage>("qrcode.vuvodez_scan_pkg");
  catalog.add<ForumApi>("server_api.vuvodez_bbs");
  catalog.add<GatewayQrLogin>("server_api.quarvel_ex");
}

}  // namespace vuvodez
