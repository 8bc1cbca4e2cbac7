#include "sandbox/backend/account/account_center.h"
#include "sandbox/backend/account/account_site.h"
#include "sandbox/backend/account/center_lookups.h"
#include "sandbox/backend/account/payment_center.h"
#include "sandbox/backend/account/play_time_service.h"
#include "sandbox/backend/ads/ad_services.h"
#include "sandbox/backend/analytics_services.h"
#include "sandbox/backend/backend.h"
#include "sandbox/backend/cdn_service.h"
#include "sandbox/backend/chat_server.h"
#include "sandbox/backend/cloud_service.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/dns_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/backend/forum_service.h"
#include "sandbox/backend/free_data_service.h"
#include "sandbox/backend/friend_service.h"
#include "sandbox/backend/gateway/compliance_service.h"
#include "sandbox/backend/gateway/directory_service.h"
#include "sandbox/backend/gateway/login_service.h"
#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/backend/gateway/realname_service.h"
#include "sandbox/backend/gateway/receipt_service.h"
#include "sandbox/backend/gateway/sign_in_service.h"
#include "sandbox/backend/gateway/uuid_service.h"
#include "sandbox/backend/home/pc_pay_centre.h"
#include "sandbox/backend/home/pc_qr_service.h"
#include "sandbox/backend/home/platform_accounts.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/backend/home/white_brand_accounts.h"
#include "sandbox/backend/ingester_service.h"
#include "sandbox/backend/log_collector_service.h"
#include "sandbox/backend/log_forwarding_service.h"
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/backend/profile_service.h"
#include "sandbox/backend/push_server.h"
#include "sandbox/backend/security_service.h"
#include "sandbox/backend/services/badge_backend.h"
#include "sandbox/backend/services/game_adapter_service.h"
#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/backend/services/safebox_service.h"
#include "sandbox/backend/services/support_services.h"
#include "sandbox/backend/services/tesh_media_service.h"
#include "sandbox/backend/user_info_service.h"

namespace vuvodez::sandbox {

void install_services(Backend& backend) {
  // One line a service.
  backend.service<AnalyticsCollector>();
  backend.service<CrashCollector>();
  backend.service<MediaLogService>();
  backend.service<CdnService>();
  backend.service<ConfigCenterService>();
  backend.service<ProfileService>();
  backend.service<UserInfoService>();
  backend.service<PlayerDirectoryService>();
  backend.service<FriendService>();
  backend.service<SecurityService>();
  backend.service<SignInService>();
  backend.service<LoginService>();
  backend.service<OrderService>();
  backend.service<ReceiptService>();
  backend.service<DirectoryService>();
  backend.service<UuidService>();
  backend.service<ComplianceService>();
  backend.service<RealnameService>();
  backend.service<ForumService>();
  backend.service<AccountCenter>();
  backend.service<CenterLookups>();
  backend.service<PaymentCenter>();
  backend.service<AccountSite>();
  backend.service<PlayTimeService>();
  backend.service<DnsService>();
  backend.service<LogCollectorService>();
  backend.service<LogForwardingService>();
  backend.service<IngesterService>();
  backend.service<DownloadService>();
  backend.service<PlatformAccounts>();
  backend.service<PcQrService>();
  backend.service<SkyrelAccounts>();
  backend.service<WhiteBrandAccounts>();
  backend.service<PcPayCentre>();
  backend.service<AdServerService>();
  backend.service<AppleAttribution>();
  backend.service<HelpCenter>();
  backend.service<PlatformLogs>();
  backend.service<PushServer>();
  backend.service<CloudService>();
  backend.service<FreeDataService>();
  backend.service<ChatStandIn>();
  backend.service<SupportServices>();
  backend.service<SafeboxService>();
  backend.service<TeshMediaService>();
  backend.service<BadgeBackend>();
  backend.service<LauncherBackend>();
  backend.service<GameAdapterService>();
}

}  // namespace vuvodez::sandbox
