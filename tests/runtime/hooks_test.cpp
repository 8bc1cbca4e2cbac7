#include <set>
#include <string_view>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"

namespace vuvodez::test {
namespace {

struct Wrapped {
  const char* module;
  std::vector<const char*> paths;
};

// Every function that cloud play wraps, on either end, by the module path that it invokes.
const Wrapped kWrappedByCloudPlay[] = {
    {"vuvodez_quarvel",
     {"acquire_token", "pay", "set_player_info", "qrcode_scan", "grant_login_uuid",
      "cancel_query_qrcode_login", "exit", "get_ip_location_async", "open_user_center", "get_product_list",
      "get_recommend_servers", "logout"}},
    {"vuvodez_social", {"is_support", "is_support_v2", "share"}},
    {"vendors.kesgames",
     {"can_show_user_center", "show_user_center", "show_custom_service", "custom_service"}},
    {"vuvodez",
     {"Media.start_record", "support_save_to_album", "save_to_album", "Sysinfo.cutout_async",
      "Sysinfo.open_url", "WebView.open", "WebView.close", "Permission.setting_dialog",
      "Permission.openSetting", "Sensor.register_shake", "Sensor.unregister_shake", "Sensor.is_shake_support",
      "Toast.show", "Toast.hide", "get_brightness", "set_brightness", "reset_brightness", "vibrate",
      "is_vibrate_support"}},
    {"push.vuvodez_push",
     {"add_local_notification", "remove_local_notification", "remove_all_local_notification"}},
    {"vendors.zuvoze", {"cast"}},
    {"vendors.lbs", {"get_location", "detect_location_permission"}},
    {"custom.vuvodez_custom_service", {"show_custom_service"}},
    {"vuvodez_lang", {"set_lang_list", "set"}},
    {"vuvodez_topic", {"publish"}},
    {"vuvodez_community", {"open", "open_with_option", "is_support_shortcut", "add_shortcut", "register"}},
    {"qrcode.vuvodez_qrcode", {"qrcode_scan", "grant_qrcode"}},
    {"vuvodez_web", {"open_webview"}},
    {"user_info_manager", {"get_device_info_async"}},
};

// Modules that are not whole in the library yet: what they export so far must take hooks all the same.
const std::set<std::string_view> kNotBuiltYet = {"vendors.kesgames"};

class HooksTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(HooksTest);

TEST_P(HooksTest, EveryFunctionThatCloudPlayWrapsTakesAHook) {
  const Callback pass_through = [](Callback replaced, Args args) { return replaced.apply(args); };
  for (const Wrapped& wrapped : kWrappedByCloudPlay) {
    ExportTable* table = sdk().catalog().find(wrapped.module);
    const bool may_lack = kNotBuiltYet.contains(wrapped.module);
    EXPECT_TRUE(table || may_lack) << wrapped.module;
    for (const char* path : wrapped.paths) {
      if (may_lack && !(table && table->has(path))) continue;
      EXPECT_EQ(error_of([&] { table->hook(path, pass_through); }), "") << wrapped.module << " " << path;
    }
  }
}

}  // namespace
}  // namespace vuvodez::test
