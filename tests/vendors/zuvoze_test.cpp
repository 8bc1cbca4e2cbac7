/*
 * Runs the Zuvoze bridge against a sandbox host, where "FB" is a channel whose handlers and
 * reports the test controls. Calls go from the bridge to the channel, which records them; reports
 * come back through the host to the listeners registered on the bridge. The sample package
 * supplies the meta file, SDK listing and launch arguments, so a test sets them before the bridge
 * reads them. The mobile report tests call settle() before they look at a spy, since reports are
 * delivered later than they are made.
 */
#include "vuvodez/vendors/zuvoze.h"

#include "sandbox/host/channel_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ZuvozeTest : public SdkTest {
 protected:
  // The first use in a test also loads the meta file, which is why some tests call this as a bare
  // statement. Set the file text before it.
  Zuvoze& bridge() { return use<Zuvoze>(); }
  Channel& facebook() { return host().service<ChannelService>().channel("FB"); }
  SamplePackage& package() { return host().service<SamplePackage>(); }
  Value meta() { return use<Config>().get_config(config_key::PACKAGE_META); }
};
VUVODEZ_ON_EVERY_OS(ZuvozeTest);
// Adds nothing to its base; a type of its own lets these tests be instantiated for the mobile
// systems alone.
class ZuvozeReportsTest : public ZuvozeTest {};
VUVODEZ_ON_MOBILE(ZuvozeReportsTest);
class WindowsZuvozeTest : public ZuvozeTest {};
VUVODEZ_ON(WindowsZuvozeTest, Os::kWindows);

TEST_P(ZuvozeTest, CallsCarryTheirCodeParametersAndChunk) {
  facebook().on("ECHO", [](const ChannelCall& call) { return call.params; });
  const Value params = parse(R"({"a":1})");
  // The explicit length 2 keeps the zero byte and the byte after it. Built from the bare literal,
  // the string would end at the zero and have size 0.
  bridge().cast("FB", "NOTE", params, std::string("\0\xff", 2));

  const ChannelCall cast = facebook().calls("NOTE").at(0);
  EXPECT_EQ(show(cast.params), R"({"a":1})");
  EXPECT_EQ(cast.chunk.text().size(), 2u);
  // On Android the bridge writes the channel and type into the caller's own table, while the call
  // that the channel recorded still shows just `a`.
  EXPECT_EQ(show(params), os() == Os::kAndroid ? R"({"a":1,"channel":"FB","type":"NOTE"})" : R"({"a":1})");
  EXPECT_EQ(show(bridge().sync_call("FB", "ECHO", parse(R"({"b":2})"))), R"({"b":2})");
  // Nothing answers SILENT, so the result is nil and not an error.
  EXPECT_TRUE(bridge().sync_call("FB", "SILENT").is_nil());
}

TEST_P(ZuvozeTest, TheListingIsKeptOnceFilledAndHandedOutAsCopies) {
  package().add_sdk("FB", {"ACCOUNT"}, parse(R"({"app":"a1"})"));
  package().hide_listing(true);
  // This empty answer must not be kept, or the lookup after the listing reappears would find no
  // FB.
  EXPECT_TRUE(bridge().get_sdk_infos().empty());

  package().hide_listing(false);
  // Fills the kept listing and spoils the copy handed out. With the listing hidden again, "a1"
  // below can come only from the kept one, untouched by this write.
  bridge().get_sdk_infos()["FB"]["meta"].set("app", "changed");
  package().hide_listing(true);
  EXPECT_EQ(bridge().get_sdk_info("FB")["meta"]["app"], "a1");
  // Names are matched by case: "fb" does not find "FB".
  EXPECT_TRUE(bridge().get_sdk_info("fb").is_nil());
}

TEST_P(ZuvozeTest, TheMetaFileIsReadButNotLogged) {
  package().set_file_text(R"({"sdks":[7,{"name":"NEMOR","meta_data":{"k":"hush-hush"}}]})");
  // The log has to be open before the load, otherwise a count of 0 would prove nothing.
  use<Log>().open_log(true);
  bridge();
  // The stray 7 in the list does not stop the entry after it from being read. Outside iOS this
  // vendor's config stays nil.
  EXPECT_EQ(use<Config>().get_vendor_config("NEMOR")["k"], os() == Os::kIos ? Value("hush-hush") : Value());
  EXPECT_EQ(logged("hush-hush"), 0);
}

// A file that is missing, empty, cut short, followed by more or no record fails the load, which a sound file
// then passes.
TEST_P(ZuvozeTest, AMetaFileThatHoldsNoRecordFailsTheLoad) {
  // The log is never cleared in the loop, so the expected total grows: 0 after the empty text,
  // which fails without this log line, then 1, up to 6 after the seventh text.
  int broken = 0;
  for (const std::string_view text : {"", R"({"game_id": )", "{broken", "42", R"({"game_id":"g1"} x)",
                                      "\xEF\xBB\xBF{\"game_id\":\"g1\"}", R"([{"game_id":"g1"}])"}) {
    package().set_file_text(std::string(text));
    // A failed load raises out of bridge() and leaves nothing behind, so the next round loads
    // afresh.
    EXPECT_EQ(error_of([&] { bridge(); }), "Read sdkconfig.json fail!!!") << text;
    EXPECT_TRUE(meta().is_nil()) << text;
    if (!text.empty()) ++broken;
    EXPECT_EQ(logged("pls check sdkconfig.json first"), broken) << text;
  }
  package().set_file_text(R"({"game_id":"g1"})");
  bridge();
  EXPECT_EQ(meta()["game_id"], "g1");
}

TEST_P(ZuvozeReportsTest, ALoginIsRecordedUntilItsLogout) {
  use<Log>().open_log(true);
  const Spy replaced, logins, logouts;
  bridge().register_login_listener("FB", replaced);
  // A second registration for a channel replaces the first, so `replaced` must stay at 0.
  bridge().register_login_listener("FB", logins);
  bridge().register_logout_listener("FB", logouts);

  bridge().login("FB");
  settle();
  EXPECT_EQ(show(logins.only()[1]),
            R"({"channel":"FB","channel_product_code":"FB","pid":"fb-user","token":"fb-credential"})");
  EXPECT_EQ(replaced.count(), 0u);
  EXPECT_EQ(bridge().get_info("FB")["info"]["pid"], "fb-user");
  EXPECT_EQ(logged("fb-credential"), 0);

  facebook().report_logout(parse(R"({"why":"kicked"})"));
  // The two codes differ to show which one wins: Android passes on the inner 5, iOS the outer 9.
  // The message is the outer one on both.
  facebook().report_login_failure(9, "outer", parse(R"({"code":5})"));
  settle();
  EXPECT_EQ(show(logouts.only()), R"([{"why":"kicked"}])");
  EXPECT_TRUE(bridge().get_info("FB").is_nil());
  EXPECT_EQ(show(logins.last()[1]),
            os() == Os::kAndroid ? R"({"code":5,"msg":"outer"})" : R"({"code":9,"msg":"outer"})");
}

TEST_P(ZuvozeReportsTest, PaymentsReportInTheShapeOfTheirSystem) {
  const Spy paid;
  bridge().register_pay_listener("FB", paid);
  bridge().pay("FB", "O1", parse(R"({"count":1})"));
  facebook().report_pay_failure("O2", 2, "M");
  settle();

  ASSERT_EQ(paid.count(), 2u);
  const bool android = os() == Os::kAndroid;
  EXPECT_EQ(show(paid.calls()[0]), android ? R"([true,"O1",{}])" : R"([true,"O1",{"order_id":"O1"}])");
  // On iOS the code becomes text, and the order and message move into `ext`; on Android the record
  // is flat and the code stays a number.
  EXPECT_EQ(show(paid.last()),
            android ? R"([false,"O2",{"channel":"FB","code":2,"msg":"M","order_id":"O2","succ":false}])"
                    : R"([false,"O2",{"code":"2","ext":{"msg":"M","order_id":"O2"},"msg":"PAY_CANEL"}])");
}

TEST_P(ZuvozeReportsTest, TheOtherReportsAndAnswers) {
  const Spy heard;
  bridge().register_init_listener("FB", heard);
  bridge().register_event_cb("FB", heard);
  bridge().register_exit_cb("FB", heard);
  // Answers with the code it was asked with, or 0 when there is none, so one handler serves both
  // the success and the failure below.
  facebook().on_async("ASK", [](const ChannelCall& call, ChannelReply reply) {
    reply(static_cast<int>(call.params["code"].integer_or(0)), list({1}), "bytes");
  });

  bridge().init("FB");
  facebook().report_init(false, "no key");
  facebook().report_event("EVT", parse(R"({"n":1})"));
  bridge().exit("FB");
  bridge().async_call("FB", "ASK", {}, {}, heard);
  bridge().async_call("FB", "ASK", parse(R"({"code":4})"), {}, heard);
  bridge().set_player_info("FB", parse(R"({"player_id":"7"})"), "enter");
  settle();

  std::string all;
  for (const Values& call : heard.calls()) all += show(call);
  // One spy hears everything, so this line fixes the order too. Code 0 turns into `true` and is
  // dropped, giving [true,[1],"bytes"]; code 4 is kept behind `false`.
  EXPECT_EQ(all, R"([true,""][false,"no key"]["EVT",{"n":1}][true][true,[1],"bytes"][false,4,[1],"bytes"])");
  EXPECT_EQ(facebook().calls("set_player_info").at(0).detail, "enter");
}

TEST_P(ZuvozeReportsTest, RubbishIsNeverALogin) {
  use<Log>().open_log(true);
  const Spy logins;
  bridge().register_login_listener("FB", logins);
  host().post("ZUVOZE_EVENT", {7, "FB", 0, "{}"});
  host().post("ZUVOZE_EVENT", {1, "FB", 0, "{broken"});
  host().post("ZUVOZE_EVENT", {});
  // No exit callback is registered here, so this report has no taker.
  facebook().report_exit(true);
  settle();

  // The listener may be called or not; what counts is that no call says success.
  for (const Values& call : logins.calls()) EXPECT_EQ(call[0], false);
  EXPECT_GE(logged("zuvoze nop function called "), 1);
}

TEST_P(WindowsZuvozeTest, InitAnswersAtOnceAndKeepsTheLaunchArguments) {
  package().set_launch_args(parse(R"({"channel":"dmm_login"})"));
  const Spy inited;
  bridge().register_init_listener("ALL", inited);
  bridge().init("ALL");
  // There is no settle() before this: on Windows the listener has been called by the time init()
  // returns.
  EXPECT_EQ(show(inited.only()), R"([true,""])");
  EXPECT_EQ(use<Config>().get_config(config_key::INIT_ARGS)["channel"], "dmm_login");
}

TEST_P(WindowsZuvozeTest, ACustomPathIsTriedInBothCodePages) {
  const std::string real_path = host().options().data_dir + "/custom.json";
  disk::write(real_path, R"({"game_id":"custom"})");
  // The two conversions undo each other for this one file and leave other paths alone. Nothing is
  // written under 游戏.json, so that start succeeds only if the path is converted before the file is
  // opened.
  host().sync_function(
      "utf8_to_acp", [real_path](const std::string& path) { return path == "游戏.json" ? real_path : path; });
  host().sync_function(
      "acp_to_utf8", [real_path](const std::string& path) { return path == real_path ? "游戏.json" : path; });

  for (const std::string& path : {real_path, std::string("游戏.json")}) {
    // Each path gets a new start, so the record checked below is not left over from the path
    // before.
    restart();
    host().sync_function("get_sdkconfig_path", [path] { return path; });
    bridge();
    EXPECT_EQ(meta()["game_id"], "custom") << path;
  }
}

}  // namespace
}  // namespace vuvodez::test
