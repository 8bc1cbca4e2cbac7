// `VENDORS_NAME`: the keys by which the package, the game and the gateway name a vendor, each with the module
// of its adapter. Keys that share a module share the adapter.
#pragma once

#include <string_view>

namespace vuvodez {

// One row of the table: what callers write, and where the code for it lives. Both members are
// views that own no text, so a row must be built from string literals or other storage that lasts
// as long as the program, as the rows below are.
struct VendorKey {
  // Spelled exactly as callers write it. No two rows repeat a key, so a key leads to one module at
  // most.
  std::string_view key;
  // Not derivable from the key: "VUV" leads to "vendors/zuduzi", and "SENTRY" leads outside
  // "vendors/" altogether.
  std::string_view module;
};

// Must stay equal to the "OFFICIAL" row of the table below, which gives its adapter,
// "vendors/official".
inline constexpr std::string_view kUmbrellaKey = "OFFICIAL";

// Two pairs of keys share a module here: GOOGLE with GOOGLE_PLAY, and WIN_OVERSEAS_PAY with
// H5_OVERSEAS_PAY. Similar keys need not share one, as SKYREL and SKYREL_V2 show. The array takes
// its size from the rows, so adding one needs no count changed.
inline constexpr VendorKey kVendorKeys[] = {
    {"MIVO", "vendors/mivo"},
    {"APPLE", "vendors/apple"},
    {"APPLE_LOGIN", "vendors/apple_login"},
    {"KESGAMES", "vendors/kesgames"},
    {"SKYREL_V2", "vendors/skyrel_v2"},
    {"ASA", "vendors/asa_info"},
    {"CBA", "vendors/cba_info"},
    {"AGORA", "vendors/agora"},
    {"PUSH", "vendors/push"},
    {"ONE", "vendors/one_ios"},
    {"VUV", "vendors/zuduzi"},
    {"VUV_LOGIN", "vendors/vuv_login"},
    {"HW_LOGIN", "vendors/hw_login"},
    {"JF", "vendors/jf"},
    {"APPSFLYER", "vendors/appsflyer"},
    {"GOOGLE", "vendors/google"},
    {"GOOGLE_PLAY", "vendors/google"},
    {"FB", "vendors/facebook"},
    {"FIREBASE", "vendors/firebase"},
    {"HELPSHIFT", "vendors/helpshift"},
    {"CRASH_SDK", "vendors/crashsdk"},
    {"NEMOR", "vendors/nemor"},
    {"APPLOG", "vendors/applog"},
    {"OFFICIAL", "vendors/official"},
    {"OFFICIALPAY", "vendors/official_pay"},
    {"REYUN", "vendors/reyun"},
    {"SENTRY", "sentry/vuvodez_sentry_log_upload"},
    {"MIVOADS", "vendors/mivoads"},
    {"SKYREL", "vendors/skyrel_account"},
    {"QR_LOGIN", "vendors/qrcode_account"},
    {"ULTO", "vendors/ulto_account"},
    {"HELVIX", "vendors/helvix"},
    {"CLOUD_GAME", "vendors/cloud_game"},
    {"LINE", "vendors/line"},
    {"INSTAGRAM", "vendors/instagram"},
    {"WHATSAPP", "vendors/whatsapp"},
    {"TWITTER_LOGIN", "vendors/twitter"},
    {"QETA_LOGIN", "vendors/qeta_account"},
    {"VIROZAZIZ", "vendors/dravik_pay"},
    {"ST_LOGIN", "vendors/st_account"},
    {"MIVO_ODR", "vendors/odr"},
    {"WIN_OFFICIAL_PAY", "vendors/win_official_pay"},
    {"WIN_OVERSEAS_PAY", "vendors/h5_overseas_pay"},
    {"H5_OVERSEAS_PAY", "vendors/h5_overseas_pay"},
    {"PGA_LOGIN", "vendors/playgames"},
    {"APM", "vendors/apm"},
    {"NAVER_GAME", "vendors/naver_game"},
    {"MIVO_SCAN", "vendors/mivo_scan"},
    {"KESGAMES_WHITE_BRAND", "vendors/kesgames_white_brand"},
    {"GAMEBOX", "vendors/gamebox"},
    {"BAZARO_AUTH", "vendors/bazaro"},
    {"BIX", "vendors/bix"},
    {"KES_DATA_PKG", "vendors/kes_datapkg"},
    {"ZALO", "vendors/zalo"},
    {"SHORTCUT", "vendors/shortcut"},
    {"PREDOWNLOAD", "vendors/predownload"},
    {"DMM_LOGIN", "vendors/dmm_account"},
};

}  // namespace vuvodez
