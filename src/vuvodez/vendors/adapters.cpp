/*
 * Builds the table that ties a module name to a function returning the vendor behind it.
 * `adapter<T>` makes one row from a type and a name, and `list_adapters` gathers the rows in a
 * vector. No vendor is asked for while the table is built: a row holds just a name and a plain
 * function pointer, and `Sdk::use` runs when a caller invokes that row's `load` with an Sdk. The
 * includes are needed because a row compiles a conversion from its type to `Vendor&`, which takes
 * the full class.
 */
#include "vuvodez/vendors/adapters.h"

#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/sentry/sentry_log_upload.h"
#include "vuvodez/vendors/ads/advsdk.h"
#include "vuvodez/vendors/ads/gamebox.h"
#include "vuvodez/vendors/ads/mivoads.h"
#include "vuvodez/vendors/agora/agora.h"
#include "vuvodez/vendors/apple/apple.h"
#include "vuvodez/vendors/apple/apple_login.h"
#include "vuvodez/vendors/attribution/applog.h"
#include "vuvodez/vendors/attribution/appsflyer.h"
#include "vuvodez/vendors/attribution/caid.h"
#include "vuvodez/vendors/attribution/reyun.h"
#include "vuvodez/vendors/attribution/search_ads.h"
#include "vuvodez/vendors/carrier/kes_datapkg.h"
#include "vuvodez/vendors/channel/channel_sdk.h"
#include "vuvodez/vendors/channel/dmm.h"
#include "vuvodez/vendors/channel/zuduzi.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/google/google.h"
#include "vuvodez/vendors/google/play_games.h"
#include "vuvodez/vendors/home/app_auth.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/one_ios.h"
#include "vuvodez/vendors/home/qk_pc.h"
#include "vuvodez/vendors/home/skyrel_v2.h"
#include "vuvodez/vendors/home/white_brand.h"
#include "vuvodez/vendors/home/win_official_pay.h"
#include "vuvodez/vendors/login/guest.h"
#include "vuvodez/vendors/login/nemor.h"
#include "vuvodez/vendors/login/own_web_login.h"
#include "vuvodez/vendors/login/qr_login.h"
#include "vuvodez/vendors/login/scan_login.h"
#include "vuvodez/vendors/login/service_ticket.h"
#include "vuvodez/vendors/login/skyrel_account.h"
#include "vuvodez/vendors/login/transfer_code.h"
#include "vuvodez/vendors/odr/odr.h"
#include "vuvodez/vendors/official/official.h"
#include "vuvodez/vendors/pay/official_pay.h"
#include "vuvodez/vendors/pay/platform_pay.h"
#include "vuvodez/vendors/predownload/predownload.h"
#include "vuvodez/vendors/push/firebase.h"
#include "vuvodez/vendors/push/own_push.h"
#include "vuvodez/vendors/services/apm.h"
#include "vuvodez/vendors/services/crashsdk.h"
#include "vuvodez/vendors/services/help_sdks.h"
#include "vuvodez/vendors/services/helvix.h"
#include "vuvodez/vendors/services/lbs.h"
#include "vuvodez/vendors/services/shortcut.h"
#include "vuvodez/vendors/social/app_share.h"
#include "vuvodez/vendors/social/facebook.h"
#include "vuvodez/vendors/social/line.h"
#include "vuvodez/vendors/social/twitter.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {
namespace {

// `T` has to be a complete type that converts to `Vendor&`; one that does not fit is refused when
// its row compiles, not at run time. `module` is kept as a view, so its characters must outlive
// the table. The string literals in the list do, since they last as long as the program; a name
// built in a temporary string would leave the row pointing at freed memory.
template <class T>
AdapterEntry adapter(std::string_view module) {
  // The lambda captures nothing, which is what lets it turn into the plain pointer `load`;
  // capturing `module` or an Sdk would stop it from compiling. The type is fixed in its body
  // instead: `adapter<Jf>("vendors.jf")` gives that name and a function that runs `sdk.use<Jf>()`
  // on whichever Sdk it is handed.
  return {module, [](Sdk& sdk) -> Vendor& { return sdk.use<T>(); }};
}

}  // namespace

// Every call builds a new vector, so a caller may sort, change or drop its table without touching
// another's.
std::vector<AdapterEntry> list_adapters() {
  // The string is the key and need not resemble the class: `GuestVendor` stands under
  // "vendors.ulto_account" and `Caid` under "vendors.cba_info". A class can be renamed freely,
  // while a changed string changes the name under which the adapter is found. A vector does not
  // reject a name given twice, so a new row needs one that is not yet in the list.
  return {
      // Statistics and logs.
      adapter<Jf>("vendors.jf"),
      adapter<SentryLogUpload>("sentry.vuvodez_sentry_log_upload"),

      // The official umbrella and its own logins.
      adapter<Official>("vendors.official"),
      adapter<GuestVendor>("vendors.ulto_account"),
      adapter<QrLogin>("vendors.qrcode_account"),
      adapter<ScanLogin>("vendors.mivo_scan"),
      adapter<ServiceTicketLogin>("vendors.st_account"),
      adapter<TransferCodeLogin>("vendors.qeta_account"),
      adapter<OwnWebLogin>("vendors.mivo"),
      adapter<SkyrelAccount>("vendors.skyrel_account"),
      adapter<Nemor>("vendors.nemor"),

      // Stores, outside sign-ins and sharing.
      adapter<Apple>("vendors.apple"),
      adapter<AppleLogin>("vendors.apple_login"),
      adapter<Google>("vendors.google"),
      adapter<PlayGames>("vendors.playgames"),
      adapter<HuaweiLogin>("vendors.hw_login"),
      adapter<VuvLogin>("vendors.vuv_login"),
      adapter<Zuduzi>("vendors.zuduzi"),
      adapter<DmmLogin>("vendors.dmm_account"),
      adapter<OfficialPay>("vendors.official_pay"),
      adapter<PaymentPage>("vendors.h5_overseas_pay"),
      adapter<WebShop>("vendors.dravik_pay"),
      adapter<Facebook>("vendors.facebook"),
      adapter<Twitter>("vendors.twitter"),
      adapter<LineVendor>("vendors.line"),
      adapter<Instagram>("vendors.instagram"),
      adapter<WhatsApp>("vendors.whatsapp"),
      adapter<Zalo>("vendors.zalo"),

      // Home market.
      adapter<Kesgames>("vendors.kesgames"),
      adapter<SkyrelV2>("vendors.skyrel_v2"),
      adapter<Bix>("vendors.bix"),
      adapter<Bazaro>("vendors.bazaro"),
      adapter<KesgamesWhiteBrand>("vendors.kesgames_white_brand"),
      adapter<QkPc>("vendors.qk_pc"),
      adapter<OneIos>("vendors.one_ios"),
      adapter<WinOfficialPay>("vendors.win_official_pay"),

      // Advertising, attribution and services.
      adapter<MivoAds>("vendors.mivoads"),
      adapter<AdvSdk>("vendors.advsdk"),
      adapter<GameBox>("vendors.gamebox"),
      adapter<CrashSdk>("vendors.crashsdk"),
      adapter<AppsFlyer>("vendors.appsflyer"),
      adapter<AppLog>("vendors.applog"),
      adapter<Reyun>("vendors.reyun"),
      adapter<SearchAds>("vendors.asa_info"),
      adapter<Caid>("vendors.cba_info"),
      adapter<NetworkDiagnostics>("vendors.apm"),
      adapter<ShortcutVendor>("vendors.shortcut"),
      adapter<Agora>("vendors.agora"),
      adapter<CloudGameVendor>("vendors.cloud_game"),
      adapter<OdrVendor>("vendors.odr"),
      adapter<KesDataPkg>("vendors.kes_datapkg"),
      adapter<PredownloadVendor>("vendors.predownload"),
      adapter<Lbs>("vendors.lbs"),
      adapter<Helvix>("vendors.helvix"),
      adapter<Helpshift>("vendors.helpshift"),
      adapter<Cafe>("vendors.cafe"),
      adapter<NaverGame>("vendors.naver_game"),

      // Push.
      adapter<OwnPush>("vendors.push"),
      adapter<Firebase>("vendors.firebase"),
  };
}

}  // namespace vuvodez
