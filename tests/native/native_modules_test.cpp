#include <filesystem>

#include "sandbox/host/device_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/native/native_game.h"
#include "tests/support/game.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class NativeModulesTest : public NativeGameTest {};
VUVODEZ_ON_EVERY_OS(NativeModulesTest);

TEST_P(NativeModulesTest, TheConfigurationComesAsTextOrAsItIs) {
  call("native.modules.vuvodez_config", "set_config", list({"k", map({{"a", 1}})}));
  call("native.modules.vuvodez_config", "set_config", list({"flag", true}));
  const struct {
    const char* key;
    const char* text;
  } cases[] = {{"k", R"(["{\"a\":1}"])"}, {"flag", R"(["true"])"}, {"unset", R"(["nil"])"}};
  for (const auto& c : cases) {
    call("native.modules.vuvodez_config", "get_config", list({c.key, cb("got")}));
    EXPECT_EQ(show(last("got")), c.text) << c.key;
  }
  call("native.modules.vuvodez_config", "get_config_orig_type", list({"unset", cb("orig")}));
  EXPECT_EQ(show(last("orig")), "[]");
  call("native.modules.vuvodez_config", "get_config_orig_type", list({"flag", cb("orig")}));
  EXPECT_EQ(show(last("orig")), "[true]");
}

TEST_P(NativeModulesTest, MediaEventsTakeTheNativeDefaultsIntoTheHostsOptions) {
  const Value none = map(), only_medias = map({{"medias", list({"FB"})}});
  Fixture::call("native.modules.logbus", "commit_event", {"evt", map(), none});
  Fixture::call("native.modules.logbus", "commit_event", {"evt", map(), only_medias});
  EXPECT_EQ(show(none), R"({"include_all_medias":true,"medias":["JF"],"only_once":false})");
  EXPECT_EQ(show(only_medias), R"({"medias":["FB"],"only_once":false})");
}

TEST_P(NativeModulesTest, PagesGetTheirStartUpDataAndAnswerTheirCloseAndMessages) {
  call("native.modules.webview", "open", list({map(), cb("closed"), cb("js")}));
  EXPECT_EQ(show(last("closed")), R"([{"code":-1,"data":{},"msg":"url为空","type":"formatted"}])");

  use<Config>().set_config("district", "SG");
  const Value injection = parse(R"({"h.example.com":{"startupData":{"area":"old","keep":1}}})");
  call("native.modules.webview", "open",
       list({map({{"url", "https://h.example.com/p"}, {"injection", injection}}), cb("closed"), cb("js")}));
  WebPage& page = host().service<WebViewService>().page();
  EXPECT_TRUE(includes(page.startup_data(), R"({"area":"SG","keep":1})")) << show(page.startup_data());
  EXPECT_TRUE(page.startup_data()["pkg_info"].is_map());
  page.close();
  settle();
  EXPECT_EQ(show(last("closed")), R"([{"code":200,"data":{},"type":"formatted"}])");

  call("native.modules.webview", "open",
       list({map({{"url", "https://h.example.com/b"}, {"options", map({{"open_browser", true}})}}),
             cb("closed2"), cb("js2")}));
  if (os() == Os::kWindows) {
    EXPECT_TRUE(host().service<WebViewService>().pages().back().in_system_browser());
  } else {
    EXPECT_EQ(show(Value(host().service<DeviceService>().opened_urls())), R"(["https://h.example.com/b"])");
  }
  EXPECT_TRUE(heard("closed2").empty());
}

TEST_P(NativeModulesTest, SharingAPlatformThatIsNotSupportedCallsNoShareLayer) {
  call("native.modules.share", "share", list({"NOWHERE", map(), cb("shared")}));
  EXPECT_EQ(show(last("shared")),
            R"([{"code":-1,"data":{},"msg":"platform not support","type":"formatted"}])");
}

TEST_P(NativeModulesTest, DownloadsAnswerWithTheirOwnRecord) {
  call("native.utils.file", "download_file", list({"ftp://h.example.com/a.bin", map(), cb("file")}));
  EXPECT_EQ(show(last("file")), R"([{"code":0,"msg":"not http protocol"}])");
  EXPECT_TRUE(call("native.utils.file", "download_file", list({"ftp://x", map()})).is_list());
}

TEST_P(NativeModulesTest, TheAgeMarkKeepsTheLowerCode) {
  use<Config>().set_config("overseas", true);
  call("native.modules.age_mark", "get_age_mark", list({Value(), cb("age")}));
  const Value reply = last("age").at(0);
  EXPECT_TRUE(includes(reply, R"({"type":"formatted"})")) << show(reply);
  EXPECT_TRUE(reply["msg"].has_text());
}

class MobileNativeModulesTest : public NativeGameTest {};
VUVODEZ_ON_MOBILE(MobileNativeModulesTest);

TEST_P(MobileNativeModulesTest, QrLoginNeedsAPc) {
  call("native.modules.pc_qrcode", "login_with_qrcode", list({cb("qr")}));
  EXPECT_EQ(show(last("qr")),
            show({false, map({{"code", SKYREL_ACCOUNT_ERROR_CODES::CODE_QRCODE_DATA_GEN_PICTURE_FAILED},
                              {"msg", "二维码图片生成失败"}})}));
  EXPECT_TRUE(backend().requests("/v2/gen_uuid").empty());
}

class PcQrLoginTest : public GameTestOn<Os::kWindows> {
 protected:
  Values login() {
    const Spy answered;
    call("native.modules.pc_qrcode", "login_with_qrcode", {answered.callback()});
    settle();
    return answered.count() ? answered.only() : Values{};
  }
};

TEST_F(PcQrLoginTest, ShowsTheCodeAsAPictureAndPollsUntilThePageCloses) {
  game().init();
  EXPECT_TRUE(login().empty()) << "the answer comes with the login";
  WebPage& page = host().service<WebViewService>().page();
  ASSERT_TRUE(page.url().starts_with("file://")) << page.url();
  const std::string path = page.url().substr(std::string_view("file://").size());
  EXPECT_TRUE(path.ends_with("/qrcode.bmp"));
  EXPECT_GT(std::filesystem::file_size(path), 0u);

  wait(3s);
  const auto polls = [this] { return backend().requests("/v2/validate_uuid").size(); };
  EXPECT_GE(polls(), 2u);
  page.close();
  settle();
  const size_t after_close = polls();
  wait(10s);
  EXPECT_EQ(polls(), after_close);
}

TEST_F(PcQrLoginTest, ARefusedCodeIsAnsweredOnceWithItsFailure) {
  game().init();
  backend().script("/v2/gen_uuid", Response::failure(500));
  const Values answer = login();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0], false);
  EXPECT_TRUE(answer[1].has("code")) << show(answer);
  EXPECT_TRUE(host().service<WebViewService>().pages().empty());
}

}  // namespace
}  // namespace vuvodez::test
