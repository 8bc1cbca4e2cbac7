#include "vuvodez/runtime/lang/lang.h"

#include <algorithm>

#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/permission_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/lang/string_tables.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/permission_descriptions.h"

namespace vuvodez::test {
namespace {

void set_locale(SandboxHost& host, std::string language, std::string country) {
  DeviceProfile& profile = host.service<DeviceService>().profile();
  profile.language = std::move(language);
  profile.country = std::move(country);
}

class LangChoiceTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(LangChoiceTest);

TEST_P(LangChoiceTest, AChoiceOutlivesTheProcessButNotTheAppData) {
  set_locale(host(), "zh", "TW");
  const auto start = [&] {
    restart();
    use<Lang>().set_lang_list(list({"en", "zh-hans", "zh-hant"}), "en");
    return use<UiStrings>().getString("webview_toolbar_close");
  };
  EXPECT_EQ(start(), "返回遊戲");
  EXPECT_TRUE(host().service<KeyStoreService>().stored("VUVODEZ_CONFIG_LANG").is_nil());
  use<Lang>().set("EN");
  EXPECT_EQ(start(), "Close");
  host().service<KeyStoreService>().clear_app_data();
  EXPECT_EQ(start(), "返回遊戲");
}

class LangTest : public SdkTestOn<Os::kAndroid> {
 public:
  void configure(const Value& language, const Value& area) {
    use<Lang>().set(language);
    use<Config>().set_config("publish_area", area);
  }
};

TEST_F(LangTest, MatchesTheSystemLanguageAgainstTheGamesList) {
  const struct {
    const char *language, *languages;
    Value fallback;
    const char* expected;
  } cases[] = {
      {"zh", R"(["zh","zh-hans","zh-hant"])", {}, "zh-hans"},
      {"zh", R"(["zh-hans","zh"])", {}, "zh-hans"},
      {"zh", R"(["zh-Hans"])", {}, "zh-hans"},
      {"fr", R"(["en","ja",""])", "ja", "ja"},
      {"FR", R"(["en","ja"])", {}, "fr"},
  };
  for (const auto& c : cases) {
    restart();
    set_locale(host(), c.language, "SG");
    use<Lang>().set_lang_list(parse(c.languages), c.fallback);
    EXPECT_EQ(use<Lang>().get(), c.expected) << c.languages;
  }
  use<Lang>().set_lang_list(list({"ko"}), "ko");
  EXPECT_NE(error_of([&] { use<Lang>().set(map()); }), "");
  EXPECT_EQ(use<Lang>().get(), "fr");
}

TEST_F(LangTest, AMissingTextFallsBackToTheCallerTheAreaAndChinese) {
  const struct {
    Value language, area, key, fallback, expected;
  } cases[] = {
      {"vi", {}, "cancel", "x", "Hủy"},
      {"en", "tw", "cloud_btn_retry", "", ""},
      {"en", "tw", "cloud_btn_retry", {}, "重試"},
      {"en", "jp", "cloud_btn_retry", {}, "重试"},
      {"fr", "vn", "cancel", {}, "Hủy"},
      {"fr", "JP", "cancel", {}, "取消"},
      {"en", {}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    configure(c.language, c.area);
    EXPECT_EQ(call("lang.util", "getString", {c.key, c.fallback}).first(), c.expected);
  }
}

TEST(StringTables, TranslationsKeepTheirPlaceholders) {
  const auto places = [](std::string_view text) { return std::count(text.begin(), text.end(), '%'); };
  for (const std::string_view key : ui_text_keys()) {
    const std::string_view original = find_ui_text(Language::kSimplifiedChinese, key).value();
    for (const LanguageCode& entry : kLanguageCodes) {
      const std::string_view text = find_ui_text(entry.language, key).value_or(original);
      EXPECT_TRUE(!text.empty() && places(text) == places(original)) << key << " in " << entry.code;
    }
  }
}

TEST_F(LangTest, ResultTextsStayChineseWhileThatIsTheDefault) {
  use<ResultTexts>();
  use<Lang>().set("ja");
  EXPECT_EQ(variable("vuvodez_resource", "order")["OK"], "支付成功");
  use<Config>().set_config("default_lang", "EN");
  use<Lang>().set("ko");
  EXPECT_TRUE(use<ResultTexts>().order("OK").is_nil());
}

TEST_F(LangTest, PermissionTextsFollowTheLanguageAndThenTheArea) {
  const struct {
    Value language, area, expected;
  } cases[] = {{"zh-hant", "jp", "相機權限"},
               {"vi", {}, "Quyền máy ảnh"},
               {"fr", "vn", "Quyền máy ảnh"},
               {"fr", "HK", "相机权限"}};
  for (const auto& c : cases) {
    configure(c.language, c.area);
    EXPECT_EQ(use<PermissionDescriptions>().get_desc("android.permission.CAMERA").at(0), c.expected);
  }
  EXPECT_EQ(show(use<PermissionDescriptions>().get_desc("NSCameraUsageDescription")), "[]");
}

TEST_F(LangTest, APermissionPromptNumbersSeveralPurposes) {
  const auto prompt = [&](std::string_view permissions) {
    return show(call("vuvodez", "Permission.permission_default_description", {parse(permissions)}));
  };
  EXPECT_EQ(prompt(R"({"android.permission.CAMERA":[]})"), R"(["Camera Permission","Scan to log in\n"])");
  EXPECT_EQ(prompt(R"({"android.permission.READ_PHONE_STATE":{},"unknown":[],"x":["Mine","Why"]})"),
            R"(["Phone Permission、Mine","1. Why\n"])");
}

TEST_F(LangTest, TheSettingsDialogGroupsPermissionsByCategory) {
  host().service<PermissionService>().declared = {"android.permission.READ_EXTERNAL_STORAGE", "other",
                                                  "android.permission.WRITE_EXTERNAL_STORAGE"};
  const auto shown = [&](const Value& options) {
    use<PermissionDescriptions>().setting_dialog("Title", options);
    settle();
    return host().service<DialogService>().dialogs().back().option;
  };
  EXPECT_TRUE(includes(shown({}), R"({"style":"setting","text":{"authorized":"已授权"},"permissions":[
      {"category":"Storage Permission","desc":"Save shared photos","permissions":
       ["android.permission.READ_EXTERNAL_STORAGE","android.permission.WRITE_EXTERNAL_STORAGE"]}]})"));

  const Value options = parse(R"({"permissions":{"android.permission.CAMERA":false,"dropped":[],
                                                 "x":["Camera Permission","Selfies"]}})");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(show(shown(options)["permissions"]),
              R"([{"category":"Camera Permission","desc":"Scan to log in\nSelfies",)"
              R"("permissions":["android.permission.CAMERA","x"]}])");
  }
}

}  // namespace
}  // namespace vuvodez::test
