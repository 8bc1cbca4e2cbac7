/*
 * Exercises the SDK's device operations, among them scanning, the album, pre-orders, shakes and
 * the ad token, against a fake host. The mobile tests branch where Android and iOS hosts use
 * different commands or answers, and the PC fixture reuses the same helpers on Windows, where many
 * of the operations are refused. Operations are reached either through their objects or by name;
 * for the latter answer_of() adds a callback, settles and returns what the callback heard as text.
 */
#include "vuvodez/platform/device_features.h"

#include <cmath>

#include "sandbox/host/dialog_service.h"
#include "sandbox/host/feature_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/qr_code.h"
#include "vuvodez/platform/sensor.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez::test {
namespace {

class FeaturesTest : public SdkTest {
 protected:
  DeviceFeatures& features() { return use<DeviceFeatures>(); }
  FeatureService& hardware() { return host().service<FeatureService>(); }
  bool on_android() const { return os() == Os::kAndroid; }

  // The callback goes in as the last argument. Silence is turned into the text "no answer", so
  // that a test can expect it, and only() expects a single answer where there is one.
  std::string answer_of(std::string_view operation, Values args = {}) {
    const Spy answer;
    args.push(answer);
    call("vuvodez", operation, args);
    settle();
    return answer.count() == 0 ? "no answer" : show(answer.only());
  }
};
VUVODEZ_ON_MOBILE(FeaturesTest);

class PcFeaturesTest : public FeaturesTest {};
VUVODEZ_ON(PcFeaturesTest, Os::kWindows);

TEST_P(FeaturesTest, ScansWithoutLoggingTheText) {
  use<Log>().open_log(true);
  hardware().scan("login-uuid");
  EXPECT_EQ(answer_of("qrcode_scan"), R"([true,"login-uuid"])");
  EXPECT_EQ(logged("login-uuid"), 0);

  if (on_android()) {
    hardware().cancel_scan();
    EXPECT_EQ(answer_of("qrcode_scan"), R"([false,1,"cancel"])");
    // A reply that does not decode is a failed scan whose two details are null, unlike a cancelled
    // one, which carries a code and a text.
    host().async_command("QRCODE_SCAN", [](const Command&, Reply reply) { reply.values({"rubbish", ""}); });
    EXPECT_EQ(answer_of("qrcode_scan"), "[false,null,null]");
  } else {
    // With the iOS app running on a Mac, the user sees a dialog in place of the scanner and the
    // callback is not run.
    host().sync_function("sysinfo_ios_app_on_mac", [] { return true; });
    hardware().scan("unseen");
    EXPECT_EQ(answer_of("qrcode_scan"), "no answer");
    EXPECT_EQ(host().service<DialogService>().dialogs().at(0).title, "扫码登陆功能仅用于手机端~");
  }
}

// An older host without the scanner: nothing was scanned, so the answer is a failure, at a later tick.
TEST_P(FeaturesTest, AHostWithoutTheScannerAnswersAFailure) {
  // Android reaches the scanner through its generic call and iOS through a function of its own, so
  // a different entry is removed on each.
  host().remove(on_android() ? "async_call" : "qrcode_scan");
  hardware().scan("unseen");
  const Spy answer;
  call("vuvodez", "qrcode_scan", {answer});
  EXPECT_EQ(answer.count(), 0u);
  settle();
  EXPECT_EQ(show(answer.only()), "[false,null,null]");
}

TEST_P(FeaturesTest, SavesToTheAlbumWhereThereIsOne) {
  const std::string path = use<FileSystem>().get_ext_file_dir() + "/code.bmp";
  const Value image = use<QRCode>().gen_bmp("https://example.com")[1];
  EXPECT_TRUE(image.text().starts_with("BM"));
  use<FileSystem>().writefile_fullpath(path, image);
  EXPECT_TRUE(includes(parse(answer_of("save_to_album", {path, true})).at(0), R"({"code":1})"));
  EXPECT_EQ(image, hardware().album().at(0));
  // With true as the second argument, the source file is gone once the image is in the album.
  EXPECT_FALSE(use<FileSystem>().readfile_fullpath(path));

  // The host would never answer a path that is no text.
  for (const Value& odd : {Value(7), Value(map()), Value(list({path}))}) {
    EXPECT_EQ(error_of([&] {
                call("vuvodez", "save_to_album", {odd, true, Callback()});
              }),
              concat("save_to_album: path must be a string, not a ", odd.type_name()));
  }

  // What disappears here is the host's answer about support, under its Android and its iOS name.
  // Its absence counts as no support and gives the code -99.
  host().remove_command("SUPPORT_SAVE_TO_ALBUM");
  host().remove("support_save_to_album");
  EXPECT_EQ(answer_of("save_to_album", {path, true}), R"([{"code":-99,"msg":"保存失败，暂不支持该功能"}])");
}

TEST_P(FeaturesTest, ListsPreOrdersOrTellsWhyNot) {
  const std::string store = on_android() ? R"("google")" : R"("ios")";
  hardware().pre_order_items = {};
  EXPECT_EQ(answer_of("get_pre_order_items"), "[true," + store + ",[]]");

  // An answer without an item list, an empty record on Android and no values on iOS, is the
  // failure -2; the empty list above was a success.
  host().async_command("GET_GOOGLE_PURCHASE_ITEMS", [](const Command&, Reply reply) { reply.json(map()); });
  host().async_function("get_purchase_items", [](Reply reply) { reply.values(); });
  EXPECT_EQ(answer_of("get_pre_order_items"), "[false," + store + R"(,-2,"unknown"])");

  host().set_feature("get_google_purchase_items", false);
  host().remove("get_purchase_items");
  // The SDK starts again on a host without the feature, which gives -1 and not the -2 of a bad
  // answer.
  restart();
  EXPECT_EQ(answer_of("get_pre_order_items"), "[false," + store + R"(,-1,"not support"])");
}

TEST_P(FeaturesTest, DrivesScreenMotorClipboardAndProcess) {
  features().set_brightness(0.25);
  EXPECT_EQ(features().get_brightness(), 0.25);
  // Reset returns to the host's own level, 0.5 here, and not to the 0.25 set before.
  features().reset_brightness();
  EXPECT_EQ(features().get_brightness(), 0.5);
  EXPECT_TRUE(features().is_vibrate_support() && features().support_app_reviews());
  features().vibrate(200);
  features().comment_app("123");
  EXPECT_EQ(host().calls(on_android() ? "VIBRATE" : "vibrate").size(), 1u);
  EXPECT_EQ(host().calls(on_android() ? "APP_REVIEWS" : "appstore_write_comment").size(), 1u);

  EXPECT_EQ(features().copy_clipboard(map({{"text", "hello"}}))["succ"], true);
  EXPECT_EQ(hardware().clipboard()["text"], "hello");
  features().kill_app();
  EXPECT_TRUE(hardware().was_killed());
}

TEST_P(FeaturesTest, OneListenerHearsShakes) {
  Sensor& sensor = use<Sensor>();
  const Spy replaced, listener;
  EXPECT_TRUE(sensor.is_shake_support());
  sensor.set_threshold(500);
  // None of these is a usable threshold. Each must be ignored and leave the 500 in place, which
  // the registration below then passes to the host.
  for (const Value& ignored :
       {Value(0), Value(), Value("fast"), Value(HUGE_VAL), Value(-HUGE_VAL), Value(NAN)})
    call("vuvodez", "Sensor.set_threshold", {ignored});
  sensor.register_shake(replaced);
  // Takes the place of the first listener. Both registrations reach the host, hence two recorded
  // calls, but only this listener hears the shake.
  sensor.register_shake(listener);
  const auto registered = host().calls(on_android() ? "ACT_SENSOR_SHAKE_REGISTER" : "register_shake");
  ASSERT_EQ(registered.size(), 2u);
  const Value threshold = registered.back()[0];
  // Android gets the threshold inside a record, iOS as a bare number.
  EXPECT_EQ(on_android() ? threshold["value"] : threshold, 500);

  // An event that does not decode must not reach the listener, which is expected to hear exactly
  // one call.
  host().post("SHAKE_EVENT", {0, "rubbish", ""});
  hardware().shake("SHAKE_BEGIN");
  settle();
  hardware().shake("SHAKE_END");
  // Unregistering comes before the settle, so the SHAKE_END still waiting is not delivered.
  sensor.unregister_shake();
  settle();
  EXPECT_EQ(listener.only()[0], "SHAKE_BEGIN");
  EXPECT_EQ(replaced.count(), 0u);
}

TEST_P(PcFeaturesTest, RefusesWhatAPcLacks) {
  // One Spy takes all three refusals: none during the calls, three after the settle.
  const Spy early;
  features().save_to_album("a.png", false, early);
  features().get_pre_order_items(early);
  features().app_reviews(early);
  EXPECT_EQ(early.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(early.count(), 3u);
  EXPECT_EQ(answer_of("save_to_album", {"a.png", false}),
            R"([{"code":-99,"msg":"保存失败，不支持windows"}])");
  EXPECT_EQ(answer_of("get_pre_order_items"), R"([false,"windows",-1,"not support"])");
  EXPECT_EQ(answer_of("app_reviews"),
            R"([{"code":-1,"msg":"rate_app is not supported in Windows","succ":false}])");
  EXPECT_EQ(answer_of("Permission.check_permission_v3", {map()}), "no answer");
  for (const char* idle :
       {"Permission.detect_permission", "Sensor.set_threshold", "Sysinfo.update_screen_scale_ratio"})
    EXPECT_TRUE(call("vuvodez", idle).empty()) << idle;
  // There is no callback to carry a refusal here, so the call itself raises the error.
  EXPECT_EQ(error_of([&] { features().kill_app(); }), "kill_app 需要实现");
  EXPECT_TRUE(features().switch_to_game());
  host().remove("switch_to_game");
  EXPECT_FALSE(features().switch_to_game());
}

TEST_P(PcFeaturesTest, TakesTheAdTokenFromTheGameOrElseFromTheFile) {
  use<FileSystem>().writefile("vuvodez_pc_ad.ini", "{broken");
  EXPECT_TRUE(features().get_pc_ad_token().is_nil());
  // A file that could not be parsed is not remembered as having no token: once it is rewritten,
  // its token is found.
  use<FileSystem>().writefile("vuvodez_pc_ad.ini", R"({"pcAdToken":"from file"})");
  EXPECT_EQ(features().get_pc_ad_token(), "from file");
  features().set_pc_ad_token("");
  EXPECT_EQ(use<PackageInfo>().get_pkg_info()["pc_ad_token"], "from file");

  features().set_pc_ad_token("from game");
  EXPECT_EQ(features().get_pc_ad_token(), "from game");
  EXPECT_EQ(use<PackageInfo>().get_pkg_info()["pc_ad_token"], "from game");
  // The game's token comes before the file's but does not outlive the process, so the file's token
  // applies again.
  restart();
  EXPECT_EQ(features().get_pc_ad_token(), "from file");
}

}  // namespace
}  // namespace vuvodez::test
