/*
 * Maps names to log tags, and some tags to pages of the user guide. `describe_module_tags` exports
 * both as tables, and `user_guide_page` is the one lookup behind the exported page tables and the
 * tips that the log adds to error lines. The data is constant, so a page depends only on the
 * settings, the tag and whether the game is native.
 */
#include "vuvodez/runtime/module_tags.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// The tags end in "#" so that a module's short name can follow: "base#" and "log" make "base#log".
struct NamedTag {
  std::string_view key;
  std::string_view tag;
};

// The key need not resemble its tag: "USER_CENTER" gives "zq#" and "RES" gives "res_check#".
// Derive neither from the other.
constexpr NamedTag kAreaTags[] = {
    {"ACCOUNT", "account#"},
    {"AGE_MARK", "age_mark#"},
    {"AGREEMENT", "agreement#"},
    {"APP_UPDATE", "app_update#"},
    {"BADGE", "badge#"},
    {"BLOCK", "block#"},
    {"CHAT", "chat#"},
    {"CLOUD_GAME", "cloud_game#"},
    {"COMMUNITY", "community#"},
    {"COMPAT", "compat#"},
    {"CONSTS", "consts#"},
    {"CUSTOM", "custom#"},
    {"CUSTOMER", "customer#"},
    {"FRIEND", "friend#"},
    {"JF", "jf#"},
    {"LANG", "lang#"},
    {"LIBS", "libs#"},
    {"MEDIA_LOG_PROTOCAL", "media_log_protocal#"},
    {"NATIVE", "native#"},
    {"ODR", "odr#"},
    {"OFFICIAL_SCAN_LOGIN", "official_scan_login#"},
    {"OVERSEAS", "overseas#"},
    {"PLAYER", "player#"},
    {"PROTOCAL", "protocal#"},
    {"PUSH", "push#"},
    {"QRCODE", "qrcode#"},
    {"REALNAME", "realname#"},
    {"RES", "res_check#"},
    {"SENTRY", "sentry#"},
    {"SERVER_API", "server_api#"},
    {"SKYREL_V2", "skyrel_v2#"},
    {"SOCIAL", "social#"},
    {"SURVEY", "survey#"},
    {"TRACING", "tracing#"},
    {"TRANSLATE", "translate#"},
    {"USER_CENTER", "zq#"},
    {"VARDIX", "vardix#"},
    {"VUVODEZ_BASE_MODULE", "base#"},
};

// A table of its own because some keys occur in both: "PUSH" is "push#" among the areas and
// "v_push#" here. The "v_" is not a rule, as "DMM_ACC" with "dmm_acc#" shows.
constexpr NamedTag kVendorTags[] = {
    {"ADV", "v_adv#"},
    {"AGORA", "v_agora#"},
    {"APM", "v_apm#"},
    {"APPLE", "v_apple#"},
    {"APPLE_LOGIN", "v_apple_login#"},
    {"APPLOG", "v_applog#"},
    {"APPSFLYER", "v_appsflyer#"},
    {"ASA_INFO", "v_asa_info#"},
    {"BAZARO", "v_bazaro#"},
    {"BIX", "v_bix#"},
    {"CAFE", "v_cafe#"},
    {"CBA_INFO", "v_cba_info#"},
    {"CLOUD_GAME", "v_cloud_game#"},
    {"CRASH_SDK", "v_crashsdk#"},
    {"DMM_ACC", "dmm_acc#"},
    {"DRAVIK_PAY", "v_dravik_pay#"},
    {"FACEBOOK", "v_facebook#"},
    {"FIRE_BASE", "v_firebase#"},
    {"GAMEBOX", "gamebox#"},
    {"GOOGLE", "v_google#"},
    {"HELP_SHIFT", "v_helpshift#"},
    {"HELVIX", "helvix#"},
    {"HW_LOGIN", "v_hw_login#"},
    {"INSTAGRAM", "v_instagram#"},
    {"JF", "v_jf#"},
    {"KESGAMES", "v_kesgames#"},
    {"KES_DATAPKG", "v_kes_datapkg#"},
    {"LINE", "v_line#"},
    {"MEDIA_LOG", "media_log#"},
    {"MIVO", "v_mivo#"},
    {"MIVO_ADS", "v_mivoads#"},
    {"NEMOR", "v_nemor#"},
    {"ODR", "v_odr#"},
    {"OFFICIAL", "v_official#"},
    {"OFFICIAL_PAY", "v_official_pay#"},
    {"ONE_IOS", "v_one_ios#"},
    {"PLAYGAMES", "v_playgames#"},
    {"PUSH", "v_push#"},
    {"QETA_ACC", "qeta_acc#"},
    {"QK_LOGIN_PROXY", "v_qk_login_proxy#"},
    {"QK_PC", "v_qk_pc#"},
    {"QR_LOGIN_ACC", "qr_login_acc#"},
    {"REYUN", "v_reyun#"},
    {"SHORTCUT", "v_shortcut#"},
    {"SKYREL_ACC", "v_skyrel_acc#"},
    {"SKYREL_V2", "v_skyrel_v2#"},
    {"ST_ACC", "v_st_acc#"},
    {"TWITTER", "v_twitter#"},
    {"ULTO_ACC", "v_ulto_acc#"},
    {"UNI_SDK", "v_uni_sdk#"},
    {"VENDOR", "v_vendor#"},
    {"VUV_LOGIN", "v_vuv_login#"},
    {"WHATS_APP", "v_whatsapp#"},
    {"WIN_OFFICIAL_PAY", "win_official_pay#"},
    {"WIN_OVERSEAS_PAY", "win_overseas_pay#"},
    {"ZALO", "zalo#"},
    {"ZUDUZI", "v_zuduzi#"},
};

struct Guide {
  std::string_view tag;
  std::string_view page;
  // When false, the tag has no page at all in native games, not even the common one.
  bool for_native_games = true;
};

constexpr std::string_view kNativeGuidePage = "native";
// Tags are compared whole, so "v_push#" does not cover a longer tag that begins with it. A tag
// that should have a page needs its own entry, though several may share a page, as the two for
// "official-account" do.
constexpr Guide kGuides[] = {
    {"base#quarvel", "gateway"},
    {"v_official_pay#", "official-pay"},
    {"v_official#", "official-account"},
    {"v_skyrel_acc#", "official-account"},
    {"v_push#", "push"},
    {"v_firebase#", "push"},
    {"social#social", "social"},
    {"v_nemor#", "anonymous-login", false},
    {"v_kesgames#", "game-platform"},
};

// The size is deduced from the array, so one function serves both tables and entries can be added
// without updating a count.
template <size_t N>
Value table_of(const NamedTag (&tags)[N]) {
  Value table = map();
  for (const auto& [key, tag] : tags) table.set(key, tag);
  return table;
}

Value guide_table(const Settings& settings, bool is_native) {
  Value table = map();
  for (const Guide& guide : kGuides) table.set(guide.tag, user_guide_page(settings, guide.tag, is_native));
  return table;
}

}  // namespace

// For "v_push#" the result is the guide's base address with "/push", or with "/native" in a native
// game. For "v_nemor#" it is "/anonymous-login", and nothing in a native game. The slash is added
// here, so the setting should not end in one.
std::optional<std::string> user_guide_page(const Settings& settings, std::string_view tag, bool is_native) {
  for (const Guide& guide : kGuides) {
    if (guide.tag != tag || (is_native && !guide.for_native_games)) continue;
    return concat(settings.user_guide_url, '/', is_native ? kNativeGuidePage : guide.page);
  }
  return std::nullopt;
}

void describe_module_tags(Sdk& sdk, Exports& exports) {
  const Value tags = table_of(kAreaTags);
  // Vendor tags sit one level down, so `MODULE.PUSH` and `MODULE.VENDORS.PUSH` stay distinct. No
  // area may use the key "VENDORS".
  tags.set("VENDORS", table_of(kVendorTags));
  exports.constant("MODULE", tags);
  // The two page tables have the same tags and differ only in the native flag. They are worked out
  // here from the current settings, whereas the log looks its page up for each tip.
  exports.constant("MODULE_USER_TIPS_URL", guide_table(sdk.settings(), false));
  exports.constant("MODULE_EXTERNAL_USER_TIPS_URL", guide_table(sdk.settings(), true));
}

}  // namespace vuvodez
