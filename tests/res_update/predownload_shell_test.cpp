/*
 * Drives the pre-download shell through its exported module calls and checks the replies, saved
 * state, web pages, backend requests and analytics events that follow. A start goes through
 * vm_init, which retries the gateway and replies to the host for each attempt. The later
 * confirmation is saved, and init after a restart turns it into the finished run mode. Much of
 * this happens after a call returns, so the tests settle() or wait() before reading such results.
 * The last fixture adds package metadata and a login to run these stages as one journey.
 */
#include "vuvodez/res/predownload/predownload_shell.h"

#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "tests/support/page.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kShell = "predownload.vuvodez_predownload";

class PredownloadShellTest : public SdkTestOn<Os::kAndroid> {
 protected:
  Value run_mode() { return use<PackageInfo>().get_pkg_info()["cloud_game_runmode"]; }
};

TEST_F(PredownloadShellTest, StartsTheSdkAndRepliesToTheHost) {
  const Spy reply;
  call(kShell, "vm_init", {map({{"url", "https://act.example.com/reserve"}}), reply});
  settle();
  ASSERT_GE(reply.count(), 1u);
  EXPECT_TRUE(includes(reply.calls()[0][0], R"({"code":200,"msg":"init succ","data":{"vm":"predownload"}})"))
      << show(reply.calls()[0]);
  EXPECT_EQ(show(run_mode()), R"("predownload")");
}

// A host that starts the shell again hears each attempt once, on the reply it gave last.
TEST_F(PredownloadShellTest, AShellStartedAgainRepliesOncePerAttempt) {
  const Spy first, again;
  call(kShell, "vm_init", {map({{"url", "https://act.example.com/reserve"}}), first});
  settle();
  call(kShell, "vm_init", {map({{"url", "https://act.example.com/reserve"}}), again});
  settle();
  EXPECT_EQ(first.count(), 1u);
  ASSERT_EQ(again.count(), 1u);
  EXPECT_TRUE(includes(again.only()[0], R"({"code":200,"msg":"init succ"})")) << show(again.only());
}

TEST_F(PredownloadShellTest, TheHostFindsTheParameterNamesInTheModule) {
  use<PredownloadShell>();
  const ExportTable& shell = *sdk().catalog().find(kShell);
  // The whole table is compared as text with its keys in alphabetical order, so adding, dropping
  // or renaming a parameter name fails here.
  EXPECT_EQ(
      show(shell.variable("CONFIG_KEYS")),
      R"({"DEBUGGABLE":"debuggable","GAME_PRODUCT_ID":"game_product_id","OPTIONS":"options",)"
      R"("ORIENTATION":"orientation","OVERSEAS":"overseas","SDK_SERVER_ENV":"sdk_server_env","URL":"url",)"
      R"("URL_RES_KEY":"url_res_key"})");
}

// A gateway that never initialises is tried 21 times in all, 1 to 20 seconds apart, each failure replied.
TEST_F(PredownloadShellTest, AFailingGatewayIsRetriedTwentyTimes) {
  // A hundred scripted failures outlast the 21 attempts, so no retry can succeed.
  backend().script("/quarvel-config", Response::failure(500), 100);
  const Spy reply;
  call(kShell, "vm_init", {map({{"url", "https://act.example.com/reserve"}}), reply});
  settle();
  // Each wait matches the next retry delay, growing by a second up to a total of 210 seconds.
  for (int second = 1; second <= 20; ++second) wait(std::chrono::seconds(second));
  // Longer than the longest delay of 20 seconds, so a 22nd attempt would show up in the count.
  wait(60s);
  ASSERT_EQ(reply.count(), 21u);
  EXPECT_TRUE(includes(reply.last()[0], R"({"code":-1,"data":{"vm":"predownload"}})")) << show(reply.last());
}

TEST_F(PredownloadShellTest, TheConfirmationMarksTheNextStartAsFinished) {
  EXPECT_EQ(show(call(kShell, "is_confirmed_to_finish")), "[false]");
  Analytics analytics(*this);
  call(kShell, "start_game_from_webview");
  EXPECT_EQ(show(call(kShell, "is_finish_predownload")), "[true]");
  EXPECT_EQ(analytics.bizids("predownload_transform_confirm").size(), 1u);
  const Value store = call(kShell, "get_save_storeage").first();
  // The store holds its reader as a table entry: callback() takes the function out, and the second
  // pair of parentheses calls it.
  const Value record = store["get"].callback()().first();
  EXPECT_TRUE(record["is_start_game"].is_true()) << show(record);
  EXPECT_TRUE(record["timestamp"].is_number()) << show(record);

  // From here on it is a new run. init gets an empty map, so the true it answers has to come from
  // the confirmation kept across the restart.
  restart();
  use<PredownloadShell>();
  const Spy done;
  call("vendors.predownload", "init", {map(), done});
  EXPECT_EQ(show(done.only()), "[true]");
  EXPECT_EQ(show(run_mode()), R"("predownload_finish")");
  EXPECT_EQ(analytics.bizids("predownload_transform_finish").size(), 1u);
}

// Before the gateway has initialised, the hand-over first starts the native side, and gives up when it fails.
TEST_F(PredownloadShellTest, AHandOverWhoseNativeStartFailsIsOnlyLogged) {
  use<Log>().open_log(true);
  Channel& all = host().service<ChannelService>().channel("ALL");
  // With its handler cleared, the channel does not answer the start by itself, and the test
  // decides below when and how it ends.
  all.on_init = {};
  call("vendors.predownload", "start_game_activity");
  settle();
  all.report_init(false);
  settle();
  EXPECT_TRUE(host().service<ChannelService>().channel("PREDOWNLOAD").calls("SYNC_START_GAME").empty());
  EXPECT_EQ(logged("native init failed"), 1);
  // Same text plus a comma: the message must stand alone, with no detail appended.
  EXPECT_EQ(logged("native init failed, "), 0);
}

TEST_F(PredownloadShellTest, RemoteOptionsWinOverTheShellsOwn) {
  call(kShell, "vm_init",
       {map({{"options", map({{"use_cutout", true}, {"a", 1}})}, {"orientation", "landscape"}}), Spy()});
  // The key a is 1 in the shell's options and 3 in the last argument, and 3 wins. hide_close_btn
  // stays true although the first argument asks for false, b passes through, and orientation comes
  // out as screen_orientation.
  const Value merged =
      call(kShell, "merge_webview_options", {map({{"hide_close_btn", false}, {"b", 2}}), map({{"a", 3}})})
          .first();
  EXPECT_TRUE(includes(
      merged, R"({"use_fragment":true,"hide_close_btn":true,"use_cutout":true,"disable_backkey_press":true,
                                  "screen_orientation":"landscape","a":3,"b":2})"))
      << show(merged);
}

// A reservation package of an overseas game, whose player logs in on the overseas login page.
class PredownloadJourneyTest : public PredownloadShellTest {
 protected:
  static constexpr std::string_view kActivity = "https://act.example.com/reserve";

  // Runs before the test body, so the metadata is in place when the shell starts. The parent
  // package id 77 is what gives the download a resource key; without one there is nothing to
  // fetch.
  PredownloadJourneyTest() {
    SamplePackage& package = host().service<SamplePackage>();
    package.meta().set("overseas", true);
    package.meta().set("parent_pkg_id", "77");
    package.add_sdk("OFFICIAL", {"ACCOUNT"});
    package.add_sdk("FB", {"ACCOUNT"});
    package.add_sdk("PREDOWNLOAD", {});
  }
  WebPage* showing() { return host().service<WebViewService>().showing(); }
  // Counts closed pages as well as the open one: a page that was closed and came back makes 2.
  size_t activity_pages() {
    size_t count = 0;
    for (const WebPage& page : host().service<WebViewService>().pages()) count += page.url() == kActivity;
    return count;
  }
};

TEST_F(PredownloadJourneyTest, FailsTwiceLogsInKeepsThePageDownloadsOnceAndHandsOver) {
  // Ends in the parent package id set by the fixture. The version has to be published under the
  // same key the shell derives, or the download finds nothing.
  const std::string key = concat("predownload_", SamplePackage::kGameId, "_77");
  ResVersions versions{backend(), "bz_patch", key};
  versions.publish_origin("2.0", {{"a.bin", "aaaa"}, {"b.bin", "bbbb"}});
  backend().script("/quarvel-config", Response::failure(500), 2);
  Analytics analytics(*this);

  const Spy reply;
  call(kShell, "vm_init",
       {map({{"url", kActivity},
             {"sdk_list", map({{"OFFICIAL", map()}, {"FB", map()}, {"PREDOWNLOAD", map()}})}}),
        reply});
  settle();
  // Two failures were scripted, and the retries follow after 1 and 2 seconds, so the third attempt
  // is the one that gets 200.
  wait(1s);
  wait(2s);
  std::vector<Value> codes;
  for (const Values& answer : reply.calls()) codes.push_back(answer[0]["code"]);
  EXPECT_EQ(show(codes), "[-1,-1,200]");

  // The login page comes first; the activity page only once an account is acquired.
  ASSERT_NE(showing(), nullptr);
  EXPECT_NE(showing()->url(), kActivity);
  Page login(*this);
  const Value answer = login.call("overseas.login", "login", {Value("FB")}).last();
  ASSERT_TRUE(answer["succ"].is_true()) << show(answer);
  login.call("overseas.login", "notify_login", {Value(true), answer["body"]["token"]});
  settle();
  showing()->close();  // As the login page does once it has reported.
  settle();
  // The activity page waits its turn behind the login page; the download starts by the fallback timer.
  wait(5s);
  ASSERT_NE(showing(), nullptr);
  ASSERT_EQ(showing()->url(), kActivity);
  EXPECT_EQ(analytics.bizids("predownload_download_finish").size(), 1u);

  // A closed activity page comes back; its loading then starts no second download.
  showing()->close();
  settle();
  wait(5s);
  EXPECT_EQ(activity_pages(), 2u);
  ASSERT_NE(showing(), nullptr);
  EXPECT_EQ(showing()->url(), kActivity);
  showing()->finish_loading();
  settle();
  wait(5s);
  // Counted at the backend over the whole test: one request for the index and one for a file show
  // that neither the reopened page nor its loading fetched again.
  EXPECT_EQ(backend().requests(concat("/files/res/", versions.folder("2.0"), "/index.json")).size(), 1u);
  EXPECT_EQ(backend().requests(concat("/files/res/", versions.folder("2.0"), "/a.bin")).size(), 1u);
  EXPECT_EQ(analytics.bizids("predownload_download_finish").size(), 1u);
  EXPECT_EQ(show(call(kShell, "get_res_state").first()["using_res_info"]["version"]), R"("2.0")");

  // The gateway is initialised by now, so the hand-over reaches the channel within the call and no
  // settle() is needed.
  call(kShell, "start_game_from_webview");
  EXPECT_EQ(host().service<ChannelService>().channel("PREDOWNLOAD").calls("SYNC_START_GAME").size(), 1u);

  restart();
  use<PredownloadShell>();
  const Spy done;
  call("vendors.predownload", "init", {map(), done});
  EXPECT_EQ(show(done.only()), "[true]");
  EXPECT_EQ(show(run_mode()), R"("predownload_finish")");
}

}  // namespace
}  // namespace vuvodez::test
