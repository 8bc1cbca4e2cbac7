#include "vuvodez/res/app_update.h"

#include "sandbox/backend/account/center_lookups.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/lang.h"

namespace vuvodez::test {
namespace {

using namespace QUARVEL_ERROR_CODE;  // NOLINT

constexpr std::string_view kCheck = "/resource.game.check";
constexpr std::string_view kUrl = "https://download.example.com/game.apk";

// What the tests of every OS share, over the fixture of one OS or of each.
template <class Base>
class AppUpdateFixture : public Base {
 protected:
  using Base::backend;
  using Base::host;
  using Base::os;
  using Base::settle;
  using Base::use;

  void publish(const Value& reply) {
    const Value& record = backend().template service<CenterLookups>().version_check;
    record.clear();
    record.update(reply);
  }
  DialogService& screen() { return host().template service<DialogService>(); }
  Spy check() {
    Spy done;
    this->template use<AppUpdate>().check_update_app_version(done);
    settle();
    return done;
  }
  std::vector<std::string> opened() {
    return os() == Os::kWindows ? opened_urls(*this) : host().template service<DeviceService>().opened_urls();
  }
};

class AppUpdateTest : public AppUpdateFixture<SdkTest> {};
VUVODEZ_ON_EVERY_OS(AppUpdateTest);

TEST_P(AppUpdateTest, AnOptionalUpdateOpensTheDownloadOnlyForUpdateNow) {
  for (const int button : {1, 0}) {
    publish(map({{"isNeedUpdate", 1}, {"updateType", 1}, {"msg", "new build"}, {"updateUrl", kUrl}}));
    const size_t opened_before = opened().size();
    const Spy done = check();
    ASSERT_TRUE(screen().is_open());
    const DialogService::Dialog dialog = screen().dialogs().back();
    EXPECT_EQ(dialog.title, os() == Os::kWindows ? "new build" : "");
    EXPECT_TRUE(includes(dialog.option, R"({"message":"new build","buttons":["Cancel","Update Now"]})"));
    EXPECT_EQ(done.count(), 0u);

    screen().press(button);
    settle();
    EXPECT_EQ(show(done.only()), "[true]");
    EXPECT_EQ(opened().size(), opened_before + (button == 1 ? 1 : 0));
  }
}

TEST_P(AppUpdateTest, AForcedUpdateReopensItsDialogAndNeverLetsThePlayerIn) {
  publish(map({{"isNeedUpdate", 0}, {"updateType", 0}, {"msg", "must update"}, {"updateUrl", kUrl}}));
  const Spy done = check();
  for (int press = 0; press < 3; ++press) {
    ASSERT_TRUE(screen().is_open());
    EXPECT_EQ(show(screen().dialogs().back().option["buttons"]), R"(["Update Now"])");
    screen().press(0);
    settle();
  }
  EXPECT_TRUE(screen().is_open());
  EXPECT_EQ(screen().dialogs().size(), 4u);
  EXPECT_EQ(opened().size(), 3u);
  EXPECT_EQ(done.count(), 0u);
  EXPECT_EQ(screen().dialogs().back().title, os() == Os::kWindows ? "must update" : "");
  EXPECT_EQ(screen().dialogs().back().option.has("message"), os() != Os::kWindows);
}

TEST_P(AppUpdateTest, NoUpdateAFailureOrASlowReplyLetsTheGameGoOn) {
  publish(map({{"isNeedUpdate", 0}}));
  EXPECT_EQ(show(check().only()), "[true]");
  EXPECT_FALSE(screen().is_open());

  Analytics analytics(*this);
  backend().script(kCheck, Response::failure(502));
  EXPECT_EQ(show(check().only()), "[true]");
  EXPECT_TRUE(includes(analytics.actions("sdk_app_update_failed").back(), R"({"code":502})"));

  // A forced update that comes after 5 s is too late.
  publish(map({{"isNeedUpdate", 1}, {"updateType", 0}, {"updateUrl", kUrl}}));
  backend().delay(kCheck, Seconds(8));
  Spy late;
  use<AppUpdate>().check_update_app_version(late);
  wait(Seconds(5));
  EXPECT_EQ(show(late.only()), "[true]");
  EXPECT_TRUE(includes(analytics.actions("sdk_app_update_failed").back(), R"({"code":7000021})"));
  wait(Seconds(5));
  EXPECT_EQ(late.count(), 1u);
  EXPECT_FALSE(screen().is_open());
}

// A message or a download address of another type than text is not handed to the host: the dialog shows the
// default message and nothing is opened.
TEST_P(AppUpdateTest, AReplyWithoutTextsShowsTheDefaultMessageAndOpensNothing) {
  for (const int type : {1, 0}) {
    for (const Value& wrong : {Value(map({{"a", 1}})), Value(7), Value(list({kUrl}))}) {
      publish(map({{"isNeedUpdate", 1}, {"updateType", type}, {"msg", wrong}, {"updateUrl", wrong}}));
      const size_t opened_before = opened().size();
      const Spy done = check();
      ASSERT_TRUE(screen().is_open()) << show(wrong);
      const DialogService::Dialog dialog = screen().dialogs().back();
      EXPECT_EQ(dialog.title, os() == Os::kWindows ? "发现新的版本" : "");
      if (os() != Os::kWindows || type == 1) {
        EXPECT_EQ(dialog.option["message"], "发现新的版本");
      }
      screen().press(type == 1 ? 1 : 0);
      settle();
      EXPECT_EQ(opened().size(), opened_before);
      EXPECT_EQ(done.count(), type == 1 ? 1u : 0u);
      if (type == 0) screen().press(0);  // The forced dialog stands again.
      settle();
    }
  }
}

TEST_P(AppUpdateTest, AsksWithThePlatformsVersionValues) {
  if (os() == Os::kWindows) {
    use<AppUpdate>().set_windows_alert_callback(map({{"app_version_code", 7}, {"package_name", "pc.game"}}),
                                                {});
  }
  check();
  const Value data = backend().requests(kCheck).back().json()["data"];
  if (os() == Os::kWindows) {
    EXPECT_EQ(show(data), R"({"packageName":"pc.game","versionCode":7})");  // What was not given is left out.
  } else {
    EXPECT_TRUE(includes(data, R"({"packageName":"com.example.game","versionName":"1.0.0"})"));
    EXPECT_EQ(to_number(data["versionCode"]), 100);
  }
}

TEST_P(AppUpdateTest, CallerHeldValuesShowTheDialogOnlyForANewerBuildWithAnAddress) {
  const struct {
    Value info;
    bool shown;
  } cases[] = {
      {map({{"LauncherVersionCode", 200}, {"LauncherDownloadUrl", kUrl}}), true},
      {map({{"LauncherVersionCode", "200"}, {"LauncherDownloadUrl", kUrl}, {"forceUpdate", true}}), true},
      {map({{"LauncherVersionCode", 200}, {"LauncherDownloadUrl", ""}}), false},
      {map({{"LauncherVersionCode", 100}, {"LauncherDownloadUrl", kUrl}}), os() == Os::kWindows},
      {map({{"LauncherDownloadUrl", kUrl}}), false},
  };
  for (const auto& [info, shown] : cases) {
    const size_t before = screen().dialogs().size();
    Spy done;
    use<AppUpdate>().check_update_info(info, done);
    settle();
    EXPECT_EQ(screen().dialogs().size(), before + (shown ? 1 : 0)) << show(info);
    if (shown && !info["forceUpdate"].truthy()) {
      EXPECT_EQ(show(screen().dialogs().back().option["message"]), R"("发现新的版本")");
      screen().press(0);
      settle();
    }
    if (!info["forceUpdate"].truthy()) {
      EXPECT_EQ(show(done.only()), "[true]") << show(info);
    }
  }
}

class PcAlertTest : public AppUpdateFixture<SdkTestOn<Os::kWindows>> {};

TEST_F(PcAlertTest, TheGamesAlertTakesTheDialogsPlace) {
  Value shown;
  Callback close;
  use<AppUpdate>().set_windows_alert_callback(map({{"app_version_name", "2.0"}}),
                                              [&](const Value& data, Callback done) {
                                                shown = data;
                                                close = done;
                                              });
  EXPECT_EQ(show(use<Config>().get_config("app_version_name")), R"("2.0")");

  for (const int update_type : {1, 0}) {
    publish(map({{"isNeedUpdate", 1}, {"updateType", update_type}, {"updateUrl", kUrl}}));
    const Spy done = check();
    EXPECT_TRUE(includes(shown, R"({"isNeedUpdate":1,"is_need_update":true})"));
    EXPECT_EQ(shown.has("force_update"), update_type == 0);
    EXPECT_EQ(done.count(), 0u);
    close(false, 1, "dismissed");
    close(true);  // A second word of the game's notice answers nothing more.
    EXPECT_EQ(show(done.only()), update_type == 0 ? R"([false,7000023,"force update close"])" : "[true]");
  }
  EXPECT_TRUE(screen().dialogs().empty());
}

class JapaneseUpdateTest : public AppUpdateFixture<SdkTestOn<Os::kAndroid>> {};

TEST_F(JapaneseUpdateTest, ButtonsSpeakTheConfiguredLanguage) {
  use<Lang>().set("ja");
  use<AppUpdate>().open_app_update_modal(map({{"is_need_update", true}}), {});
  settle();
  EXPECT_EQ(show(screen().dialogs().back().option["buttons"]), R"(["キャンセル","今すぐ更新"])");
}

}  // namespace
}  // namespace vuvodez::test
