/*
 * Asks a new host for each service type in turn, which puts them into the host's service set. The
 * host's constructor calls this after its core functions are defined, and an exception from here
 * reaches the constructor's clean-up. The order of the lines counts where two services define the
 * same name, since the later definition replaces the earlier.
 */
#include "sandbox/host/analytics_sdk.h"
#include "sandbox/host/app_event_service.h"
#include "sandbox/host/badge_service.h"
#include "sandbox/host/bridge_service.h"
#include "sandbox/host/calendar_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/app_auth_sdks.h"
#include "sandbox/host/channels/app_store_service.h"
#include "sandbox/host/channels/cloud_game_sdk.h"
#include "sandbox/host/channels/kes_datapkg_sdk.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/channels/odr_sdk.h"
#include "sandbox/host/channels/play_store.h"
#include "sandbox/host/channels/push_sdks.h"
#include "sandbox/host/channels/share_service.h"
#include "sandbox/host/channels/sign_in_sdks.h"
#include "sandbox/host/channels/voice_engine.h"
#include "sandbox/host/crypto_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/error_report_service.h"
#include "sandbox/host/feature_service.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/floater_service.h"
#include "sandbox/host/http_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/log_file_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/media_service.h"
#include "sandbox/host/notification_service.h"
#include "sandbox/host/package_service.h"
#include "sandbox/host/permission_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/sandbox_host.h"
#include "sandbox/host/sensitive_words_service.h"
#include "sandbox/host/socket_service.h"
#include "sandbox/host/udp_sockets.h"
#include "sandbox/host/web_view_service.h"
#include "sandbox/host/zip_service.h"

namespace vuvodez::sandbox {

// The references that come back are not needed here. Being in the set is what lets a service hear
// of a restart, because `restart` walks that set to call `on_restart`.
void install_services(SandboxHost& host) {
  // One line a service.
  host.service<LogService>();
  host.service<BridgeService>();
  host.service<KeyStoreService>();
  host.service<ChannelService>();
  host.service<SignInSdks>();
  host.service<KesgamesSdk>();
  host.service<CloudGameSdk>();
  host.service<OdrSdk>();
  host.service<KesDataPkgSdk>();
  host.service<AppAuthSdks>();
  host.service<PlayStore>();
  host.service<AppStoreService>();
  host.service<ShareService>();
  host.service<FileService>();
  host.service<PackageService>();
  host.service<ZipService>();
  host.service<LogFileService>();
  host.service<HttpService>();
  host.service<DeviceService>();
  host.service<AppEventService>();
  host.service<DialogService>();
  host.service<WebViewService>();
  host.service<FloaterService>();
  host.service<FeatureService>();
  host.service<MediaService>();
  host.service<PermissionService>();
  host.service<CalendarService>();
  // Its functions ask the host for UdpSockets when they are called, not when they are installed,
  // so it can stand before that service.
  host.service<SocketService>();
  host.service<UdpSockets>();
  // This defines no functions yet: its `install` is empty, and a test that wants the trie calls
  // `install_trie` on the service.
  host.service<SensitiveWordsService>();
  host.service<CryptoService>();
  host.service<BadgeService>();
  host.service<AnalyticsSdk>();
  host.service<SamplePackage>();
  host.service<ErrorReportService>();
  host.service<PushSdks>();
  host.service<VoiceEngineSdk>();
  host.service<NotificationService>();
}

}  // namespace vuvodez::sandbox
