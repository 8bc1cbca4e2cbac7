/*
 * Drives a cloud game vendor against a sandboxed host and checks what it answers to callbacks,
 * what it sends over the cloud channel, and what it leaves in toasts, log lines and statistics. A
 * test packages the vendor with a mode, may script the channel's replies, calls the vendor or
 * injects host events, and then lets pending work run with settle or wait before it looks at its
 * spies. That order matters, because answers arrive in a later tick and not inside the call. The
 * base suite holds the helpers and the phone cases, and the derived suites reuse the helpers on
 * one operating system each.
 */
#include "vuvodez/vendors/cloud_game/cloud_game.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sandbox/host/dialog_service.h"
#include "sandbox/host/feature_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez::test {
namespace {

// The comma is added once the text has grown past its opening bracket. No calls therefore give
// "[]", while one call without arguments gives "[[]]", so the two cases stay apart in an
// expectation.
std::string show_calls(const Spy& spy) {
  std::string out = "[";
  for (const Values& call : spy.calls()) out += (out.size() > 1 ? "," : "") + show(call);
  return out + "]";
}

// Shared helpers for the suites below. Tests package the vendor before they first reach for it,
// either through package or, when the package's version matters, through package_cloud_vendor
// directly.
class CloudVendorTest : public SdkTest {
 protected:
  CloudGameVendor& vendor() { return use<CloudGameVendor>(); }
  void package(std::string_view mode) {
    // The product and game ids are fixed, so the mode is the one thing a test varies here. The
    // package that package_cloud_vendor returns is dropped; a test that must change it calls that
    // function itself.
    package_cloud_vendor(*this,
                         map({{"cloud_game_mode", mode}, {"game_product_id", "demo"}, {"cloud_game_id", 7}}));
  }
  // Returns a vector by value, so a result is a snapshot: ask again after each settle to see calls
  // made since.
  std::vector<ChannelCall> calls(std::string_view code) { return cloud_channel(*this).calls(code); }
  // The crash report's header fields as "key=value", in the order they were added.
  std::vector<std::string> header_fields() {
    std::vector<std::string> fields;
    for (const ChannelCall& call :
         host().service<ChannelService>().channel("CRASH_SDK").calls("CAST_ADD_HEADER_INFO")) {
      // A header sent with an empty value still yields an entry, such as "wk_cloud_game_version=",
      // which differs from a header that was not sent.
      fields.push_back(call.params["key"].text() + "=" + call.params["value"].text());
    }
    return fields;
  }
  // The stream's start initialises the host, from which on its events reach the vendor.
  void start_stream() {
    // The start's answer goes to a local spy and is not checked. Tests that care about it call
    // start_game with a spy of their own.
    const Spy started;
    vendor().start_game({}, started);
    // Runs the start and the events that follow from it, such as the view becoming visible, before
    // the caller injects its own.
    settle();
  }
  // The client's file check, switch-to-local entry and stop, each heard by its spy.
  void ask_the_client(const Spy& checked, const Spy& entry, const Spy& stopped) {
    package("mobile");
    // The file list travels as JSON text inside the map. It names one file, a.bin, and the
    // expected answers differ in whether they hold an entry for it.
    vendor().check_game_file_valid(map({{"data", R"({"a.bin":{"path":"a.bin","size":1}})"}}), checked);
    vendor().show_start_game_activity_entrace(entry);
    vendor().stop_game(stopped);
  }
  // A phone whose vendor has started and whose stream runs; statistics counted from here on.
  void stream_on_phone(Analytics& analytics) {
    package("mobile");
    // The configuration is published before the vendor starts and the stream opens; the other
    // streaming tests keep the same order.
    publish_static_config(*this, parse(R"({"cloud_sdk_config":{"download_rules":{}}})"));
    vendor().init(VendorOptions(map()), Spy());
    start_stream();
    // Must come after start_stream, which settles: whatever the start itself counted is dropped,
    // so tests can expect exact numbers of actions.
    analytics.clear();
  }
};
VUVODEZ_ON_MOBILE(CloudVendorTest);

// Inherits the helpers but not the cases: a TEST_P belongs to the suite it names, so the base
// suite's tests do not run again under this one.
class AndroidCloudVendorTest : public CloudVendorTest {};
VUVODEZ_ON(AndroidCloudVendorTest, Os::kAndroid);

// A PC has none of the phone's services: input, clipboard and picture quality answer so at a later tick.
class PcCloudVendorTest : public CloudVendorTest {};
VUVODEZ_ON(PcCloudVendorTest, Os::kWindows);

TEST_P(PcCloudVendorTest, ThePhonesServicesAnswerThatAPcHasNone) {
  package("mobile");
  const Spy typed, copied, changed;
  vendor().show_input_method(typed, map());
  vendor().clip_plain_text("label", "text", copied);
  vendor().change_quality_level(2, changed);
  // One sum covers the three spies, since a single early answer already makes it differ from zero.
  EXPECT_EQ(typed.count() + copied.count() + changed.count(), 0u) << "never inside the call";
  wait(Seconds(60));
  EXPECT_EQ(show(typed.only()), R"([false,-1,""])");
  EXPECT_EQ(show(copied.only()), R"([false,-1,""])");
  // A quality answer has two members, success and level, where input and clipboard add a third.
  // The level is -1, the same value a phone gives while no stream has reported one.
  EXPECT_EQ(show(changed.only()), "[false,-1]");
}

// Nor has it the phone's cloud-play client: its file check, switch-to-local entry, stop and store page answer
// at a later tick, and a check counts nothing as there.
TEST_P(PcCloudVendorTest, TheClientsCallsAnswerThatAPcHasNone) {
  const Spy checked, entry, stopped;
  ask_the_client(checked, entry, stopped);
  EXPECT_EQ(checked.count() + entry.count() + stopped.count(), 0u) << "never inside the call";
  wait(Seconds(60));
  // The answer is an empty record as JSON text, with no entry for a.bin. On a phone the same
  // request brings back a result for that file.
  EXPECT_EQ(show(checked.only()), R"([{"data":"{}"}])");
  // The first member alone is compared here and for the stop, so the rest of either answer may
  // change without breaking this test.
  EXPECT_EQ(entry.only()[0], false);
  EXPECT_EQ(stopped.only()[0], false);

  const Spy page_shows;
  vendor().set_install_page_state_change_listener(page_shows);
  vendor().pull_appstore_download_page("app");
  wait(Seconds(60));
  // The listener still hears an opening and a closing, so code waiting for the page to go away is
  // released on a PC too.
  EXPECT_EQ(show_calls(page_shows), "[[true],[false]]");
}

// A PC cannot end the game's process, so its exit ends with the stop's answer, and nothing fails in a tick.
TEST_P(PcCloudVendorTest, AnExitEndsWithTheStop) {
  // Tests that count log lines open the log first.
  use<Log>().open_log(true);
  package("mobile");
  vendor().exit_game();
  wait(Seconds(60));
  // No line may mention kill_app, and exactly one must give the reason the process was left
  // running. Together they tell a deliberate end from an attempt that failed.
  EXPECT_EQ(logged("kill_app"), 0);
  EXPECT_EQ(logged("a PC cannot end the game's process from here"), 1);
}

TEST_P(CloudVendorTest, TheClientsCallsAnswerOnceAsTheClientDoes) {
  const Spy checked, entry, stopped;
  ask_the_client(checked, entry, stopped);
  settle();
  // The client's answer is again JSON text inside a map, keyed by file path, hence the escaped
  // quotes in the expectation.
  EXPECT_EQ(show(checked.only()), R"([{"data":"{\"a.bin\":{\"result\":false}}"}])");
  EXPECT_EQ(show(entry.only()), R"([true,{},""])");
  EXPECT_EQ(show(stopped.only()), R"([true,{},""])");
}

TEST_P(CloudVendorTest, TheClipboardRefusesWhatItCannotCopy) {
  package("mobile");
  using namespace CLOUD_GAME_ERROR_CODES;
  // The limit is inclusive: a text of exactly MAX_CLIP_TEXT_LEN bytes is accepted further down,
  // and the same text with one more byte is refused.
  const std::string at_limit(CloudGameVendor::MAX_CLIP_TEXT_LEN, 'a');
  std::string over(2000 * 3, 'x');  // 2000 three-byte characters are 6000 bytes.
  struct Case {
    Value text;
    std::string answer;
  };
  // Each text is paired with the whole answer it must bring. A nil text counts as empty and is
  // refused, yet an empty string is accepted, so the two must not be folded together. Values of
  // another type are named in the message, a map as "table".
  const std::vector<Case> cases = {
      {Value(), "[false," + std::to_string(TEXT_LENGHT_EMPTY) + ",\"text length is empty\"]"},
      {5, "[false," + std::to_string(TEXT_TYPE_INVALID) + ",\"text type is not string:number\"]"},
      {map(), "[false," + std::to_string(TEXT_TYPE_INVALID) + ",\"text type is not string:table\"]"},
      {at_limit + "b",
       "[false," + std::to_string(TEXT_LENGHT_BIGGER_THAN_4K) + ",\"text content length bigger than 4k\"]"},
      {over,
       "[false," + std::to_string(TEXT_LENGHT_BIGGER_THAN_4K) + ",\"text content length bigger than 4k\"]"},
      {at_limit, "[true]"},
      {"", "[true]"},
  };
  for (const Case& each : cases) {
    // A fresh spy for each case, so that an answer cannot be credited to the case before it.
    const Spy answered;
    vendor().clip_plain_text({}, each.text, answered);
    EXPECT_EQ(answered.count(), 0u) << "never inside the call";
    settle();
    EXPECT_EQ(show(answered.only()), each.answer) << show(each.text).substr(0, 20);
  }
  // Of the seven cases just the last two, the text at the limit and the empty string, reach the
  // client; refused texts cost no call. The assertion also guards the index on the next line.
  ASSERT_EQ(calls("ASYNC_CLIP_PLAIN_TEXT").size(), 2u);
  // The label was passed as nil and arrives as an empty string.
  EXPECT_EQ(calls("ASYNC_CLIP_PLAIN_TEXT")[0].params["label"], "");
  vendor().clip_plain_text({}, {});  // Without a callback nothing is sent and nothing fails.
  settle();
  EXPECT_EQ(calls("ASYNC_CLIP_PLAIN_TEXT").size(), 2u);
}

TEST_P(CloudVendorTest, ACancelledInputComesBackAsInputCancelled) {
  package("mobile");
  // Captured by reference, so the scripted client answers with whatever code is set when it
  // handles a request, not when it was registered.
  int next_code = 603;
  cloud_channel(*this).on_async("ASYNC_SHOW_INPUT_DIALOG",
                                [&next_code](const ChannelCall& call, ChannelReply reply) {
                                  // Content "ok" succeeds with code 0. Anything else, including a
                                  // request without parameters, gets next_code and an error text.
                                  if (call.params["content"] == "ok")
                                    return reply(0, map({{"input_content", "typed"}}));
                                  reply(next_code, map({{"error_msg", "no"}}));
                                });
  const Spy typed, cancelled, failed;
  vendor().show_input_method(typed, map({{"content", "ok"}}));
  vendor().show_input_method(cancelled, map({{"content", "?"}}));
  settle();
  // Changed after the settle, so the cancelled request has already been answered with 603. Without
  // that settle both failures would see 604.
  next_code = 604;
  vendor().show_input_method(failed, {});
  settle();
  EXPECT_EQ(show(typed.only()), R"([true,"typed"])");
  // Code 603 is translated to INPUT_CANCELLED, while 604 is passed on unchanged. The client's
  // error text is kept in both cases.
  EXPECT_EQ(show(cancelled.only()),
            "[false," + std::to_string(CLOUD_GAME_ERROR_CODES::INPUT_CANCELLED) + ",\"no\"]");
  EXPECT_EQ(show(failed.only()), R"([false,604,"no"])");
}

TEST_P(CloudVendorTest, TheStorePageTellsItsListenerWhenItOpensAndCloses) {
  package("mobile");
  // Replies are kept instead of sent, which leaves the page open until the test decides to answer.
  std::vector<ChannelReply> held;
  cloud_channel(*this).on_async("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE",
                                [&held](const ChannelCall&, ChannelReply reply) { held.push_back(reply); });
  const Spy page;
  vendor().set_install_page_state_change_listener(page);
  // A nil page id is ignored: it sends nothing and the listener stays silent. The single call and
  // the single "true" checked after the next pull confirm it.
  vendor().pull_appstore_download_page({});
  EXPECT_EQ(page.count(), 0u);
  vendor().pull_appstore_download_page("id42");
  settle();
  EXPECT_EQ(show_calls(page), "[[true]]");
  EXPECT_EQ(calls("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE").size(), 1u);
  // The reply carries a non-zero code, and the listener is still told that the page closed. Were
  // failures skipped, the listener would believe it open for good.
  held.at(0)(1, map());
  settle();
  EXPECT_EQ(show_calls(page), "[[true],[false]]");
}

// Unscripted, the streaming view keeps its tip, store page and input box until they leave the screen.
TEST_P(CloudVendorTest, TheViewsTipStorePageAndInputBoxAnswerWhenTheyLeave) {
  package("mobile");
  use<CloudConfig>().SelfStart = true;  // A micro-client's view counts as visible throughout.
  // Builds a tip in the shape the helper reads, nested under startupData. Without a count-down the
  // ext_data member is left out altogether instead of being set to nil.
  const auto tip = [](std::string_view scene, std::string_view message, const Value& count_down = {}) {
    const Value record = map({{"scene", scene}, {"message", message}, {"type", "tips"}});
    if (!count_down.is_nil()) record.set("ext_data", map({{"countDown", count_down}}));
    return map({{"startupData", record}});
  };
  // Traced: the text starts as "2s left", reads "1s left" after one second and "0s left" after
  // two, and then the queued second tip takes over. Each step is a separate ASYNC_SHOW_TIPS call,
  // which makes four in total.
  use<CloudTipsHelper>().show_tips(tip("play_time_over", "${countDown}s left", 2));
  use<CloudTipsHelper>().show_tips(tip("next", "next"));
  wait(Seconds(1));
  EXPECT_EQ(cloud_sdk(*this).tip_text, "1s left");
  wait(Seconds(3));
  std::vector<std::string> shown;
  for (const ChannelCall& call : calls("ASYNC_SHOW_TIPS"))
    shown.push_back(call.params["tips_content"].text());
  EXPECT_EQ(shown, (std::vector<std::string>{"2s left", "1s left", "0s left", "next"}));
  EXPECT_EQ(cloud_sdk(*this).tip_text, "next");

  const Spy page;
  vendor().set_install_page_state_change_listener(page);
  vendor().pull_appstore_download_page("id42");
  settle();
  EXPECT_EQ(show_calls(page), "[[true]]");
  ASSERT_TRUE(cloud_sdk(*this).is_store_page_open());
  // Closing the view's page is what completes the pending pull, and the listener then hears false.
  cloud_sdk(*this).close_store_page();
  settle();
  EXPECT_EQ(show_calls(page), "[[true],[false]]");

  const Spy typed, cancelled;
  vendor().show_input_method(typed, {});
  settle();
  // No answer yet: the input box is open and waits for the user.
  EXPECT_EQ(typed.count(), 0u);
  cloud_sdk(*this).type_input("hello");
  // Asked for after the first box has been filled in, then settled, so that the box cancelled
  // below is the second one.
  vendor().show_input_method(cancelled, {});
  settle();
  cloud_sdk(*this).cancel_input();
  settle();
  EXPECT_EQ(show(typed.only()), R"([true,"hello"])");
  EXPECT_EQ(show(cancelled.only()),
            "[false," + std::to_string(CLOUD_GAME_ERROR_CODES::INPUT_CANCELLED) + ",\"input cancelled\"]");
}

TEST_P(CloudVendorTest, LeavingTheGameSaysSoWhileTheStreamStops) {
  package("mobile");
  // The held replies are not sent in this test, so each exit stays at the point where the stop is
  // under way and its toast can be read.
  std::vector<ChannelReply> held;
  cloud_channel(*this).on_async("ASYNC_STOP_CLOUD_GAME",
                                [&held](const ChannelCall&, ChannelReply reply) { held.push_back(reply); });
  // English has no text of its own, so the Simplified Chinese one shows.
  const std::vector<std::pair<std::string, std::string>> cases = {{"en", "即将退出游戏"},
                                                                  {"zh-hant", "即將退出遊戲"}};
  for (const auto& [language, text] : cases) {
    use<Lang>().set(Value(language));
    vendor().exit_game();
    settle();
    EXPECT_EQ(host().service<DialogService>().toast(), text) << language;
  }
  // The second exit sends its own stop even though the first is still unanswered.
  EXPECT_EQ(calls("ASYNC_STOP_CLOUD_GAME").size(), 2u);
}

TEST_P(CloudVendorTest, TheProcessEndsTwoSecondsAfterTheStopAnswers) {
  package("mobile");
  std::vector<ChannelReply> held;
  cloud_channel(*this).on_async("ASYNC_STOP_CLOUD_GAME",
                                [&held](const ChannelCall&, ChannelReply reply) { held.push_back(reply); });
  vendor().exit_game();
  settle();
  ASSERT_EQ(held.size(), 1u);
  // Five seconds pass without an answer and the process lives on: the two seconds run from the
  // stop's answer, not from the exit.
  wait(Seconds{5});
  EXPECT_FALSE(host().service<FeatureService>().was_killed());
  held[0](1, map({{"error_msg", "not stopped"}}));  // A failed stop ends the process all the same.
  settle();
  // One second after the answer is too early; the second wait reaches two seconds, and the process
  // must be gone by then.
  wait(Seconds{1});
  EXPECT_FALSE(host().service<FeatureService>().was_killed());
  wait(Seconds{1});
  EXPECT_TRUE(host().service<FeatureService>().was_killed());
  EXPECT_EQ(host().service<DialogService>().toast(), "");
}

TEST_P(CloudVendorTest, CrashReportsCarryTheCloudVersionsAndTheLastRunMode) {
  package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}))
      .set("version", "1.4.0");
  // Version 3.2 belongs to the SDK and 1.4.0 to the package; they must end up in two different
  // header fields.
  host().service<SamplePackage>().add_sdk("cloudgamesdk", {}).set("version", "3.2");
  const Spy inited;
  vendor().init(VendorOptions{}, inited);
  settle();
  ASSERT_TRUE(inited.only()[0].truthy());
  vendor().set_mobile_run_mode("run_connect_remote");
  vendor().set_mobile_run_mode({});  // No mode keeps the last one.
  // A map is no run mode and raises an error. As the last header checked below is still
  // run_connect_remote, neither this call nor the nil one added a field.
  EXPECT_FALSE(error_of([&] { vendor().set_mobile_run_mode(map({{"mode", 1}})); }).empty());
  const std::vector<std::string> fields = header_fields();
  const auto first = std::find(fields.begin(), fields.end(), "wk_cloud_game_version=1.4.0");
  // Checked before the range below is built from first, which would otherwise read past the end.
  // If the version field is missing, find returns end, the distance is 0 and the test stops here.
  ASSERT_TRUE(fields.end() - first >= 4);
  EXPECT_EQ(
      std::vector<std::string>(first, first + 4),
      (std::vector<std::string>{"wk_cloud_game_version=1.4.0", "wk_cloud_game_sdk_version=3.2",
                                "wk_cloud_mode=mobile", "wk_lua_version=" + std::string(CODE_VERSION)}));
  EXPECT_EQ(fields.back(), "wk_cloud_run_mode=run_connect_remote");
}

TEST_P(CloudVendorTest, AVersionOfAnotherKindFromTheHostIsNone) {
  // The version is a map instead of text. Initialisation must still succeed, and the header is
  // sent with an empty value rather than left out.
  package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}}))
      .set("version", map({{"major", 1}}));
  const Spy inited;
  vendor().init(VendorOptions{}, inited);
  settle();
  ASSERT_TRUE(inited.only()[0].truthy());
  const std::vector<std::string> fields = header_fields();
  EXPECT_NE(std::find(fields.begin(), fields.end(), "wk_cloud_game_version="), fields.end());
}

TEST_P(CloudVendorTest, TheViewShowsWithTheStreamAndHidesWhenClosed) {
  package("mobile");
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"download_rules":{}}})"));
  const Spy visible, closed;
  // Registered before the start, so the opening of the view is heard as well as its closing.
  vendor().set_cloud_game_visibility_change_listener(visible);
  start_stream();
  vendor().close_cloud_game_view(map({{"reason", "trial_end"}}), closed);
  settle();
  EXPECT_EQ(show_calls(visible), "[[true],[false]]");
  // The caller's record reaches the client unchanged.
  EXPECT_EQ(show(calls("SYNC_CLOSE_CLOUD_GAME").at(0).params), R"({"reason":"trial_end"})");
  EXPECT_EQ(show(closed.only()), "[true]");
}

TEST_P(CloudVendorTest, ANativeSideThatFailsToStartAsksForAManualRestart) {
  package("mobile");
  cloud_channel(*this).on("SYNC_START_GAME_ACTIVITY", [](const ChannelCall&) { return Value(); });
  Channel& all = host().service<ChannelService>().channel("ALL");
  // Cleared so that the outcome of the initialisation comes from the test, which reports a failure
  // once the start has been requested.
  all.on_init = {};
  vendor().start_game_activity(false);
  settle();
  all.report_init(false);
  settle();
  EXPECT_EQ(host().service<DialogService>().toast(), "游戏初始化失败，请尝试手动重启游戏");
  // Still one start: the failure leads to a message for the player and not to another attempt.
  EXPECT_EQ(calls("SYNC_START_GAME_ACTIVITY").size(), 1u);
}

TEST_P(CloudVendorTest, EventsReachTheSystemOnlyAfterTheFirstStart) {
  package("mobile");
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"download_rules":{}}})"));
  const Spy visible;
  const Spy activity = listen(CLOUD_TOPIC::TOPIC_ACTIVITY_STATE_CHANGED_INNER);
  const Spy closed = listen(CLOUD_TOPIC::TOPIC_SCRIPT_CLOSED);
  vendor().set_cloud_game_visibility_change_listener(visible);
  // Injected before any start, so the listener must not hear it, although it is already
  // registered.
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", true}}));
  settle();
  EXPECT_EQ(visible.count(), 0u);

  start_stream();
  start_stream();
  // The second start reuses the client that the first one initialised.
  EXPECT_EQ(calls("ASYNC_INIT_CLOUD_GAME").size(), 1u);
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", {});
  // An empty or unknown event name is ignored, and so is an activity event without a state: the
  // activity topic carries just the "onStop" record. The close event needs no body and is
  // published once.
  cloud_sdk(*this).inject("", map());
  cloud_sdk(*this).inject("EVT_SOMETHING_NEW", map());
  cloud_sdk(*this).inject("EVT_ACTIVITY_STATE_CHANGED", map());
  cloud_sdk(*this).inject("EVT_ACTIVITY_STATE_CHANGED", map({{"state", "onStop"}}));
  cloud_sdk(*this).inject("EVT_ON_LUA_CLOSE_EVENT", {});
  settle();
  // Each start shows the view; an event without a body hides it.
  EXPECT_EQ(show_calls(visible), "[[true],[true],[false]]");
  EXPECT_EQ(show_calls(activity), R"([[{"state":"onStop"}]])");
  EXPECT_EQ(closed.count(), 1u);
}

// Whatever the host sends, in whatever members, no event throws out of the tick.
TEST_P(CloudVendorTest, EventsOfAnyShapeNeverThrowOutOfTheTick) {
  Analytics analytics(*this);
  stream_on_phone(analytics);
  const std::vector<std::string> types = {
      "EVT_ON_REMOTE_MSG_CALLBACK",     "EVT_ON_CGError",
      "EVT_CONNECT_SETUP_SUCC",         "EVT_UPDATE_CURRENT_DOWNLOAD_SPEED",
      "EVT_GET_CURRENT_DOWNLOAD_SPEED", "EVT_CLOUD_GAME_VISIBILITY_CHANGE",
      "EVT_ON_CG_INFO_CHANGE",          "EVT_CLOUD_GAME_NETWORK_QUALITY",
      "EVT_CLOUD_GAME_NATIVE_STAT",     "EVT_ACTIVITY_STATE_CHANGED",
      "EVT_ON_LUA_CLOSE_EVENT",         "EVT_ON_NETWORK_CHANGE",
      "EVT_ON_YUNYOU_EXIT_EVENT",       "EVT_ON_CG_MSG_CALLBACK",
      "EVT_ON_CG_START_SUCCESS"};
  const std::vector<std::string> members = {
      "data",          "event",        "connect_type",    "speed",       "visible",    "bit_rate",
      "network_delay", "network_cost", "network_quality", "package_rtt", "loss_ratio", "state"};
  // Each value is sent twice per event type, first as the whole body and then as the value of
  // every listed member. With 15 types and 7 values that makes 210 events. The value 1e300 is
  // finite but far beyond any integer type.
  const std::vector<Value> odd = {Value(), true, -1, 1e300, "x", list({1, "a"}), map({{"k", map()}})};
  for (const std::string& type : types) {
    for (const Value& value : odd) {
      cloud_sdk(*this).inject(type, value);
      const Value body = map();
      for (const std::string& member : members) body.set(member, value);
      cloud_sdk(*this).inject(type, body);
    }
  }
  EXPECT_NO_THROW(settle());
}

// What the phone does on each of the client's events that reach the download rules, the statistics and the
// process.
TEST_P(CloudVendorTest, TheClientsEventsReachTheDownloadRulesTheStatisticsAndTheProcess) {
  Analytics analytics(*this);
  stream_on_phone(analytics);
  const Spy asked;
  vendor().set_get_current_download_speed_listener(asked);
  // A speed of 100 is counted as 12.5, an eighth of it, which is the step from bits to bytes.
  cloud_sdk(*this).inject("EVT_UPDATE_CURRENT_DOWNLOAD_SPEED", map({{"speed", 100}}));
  cloud_sdk(*this).inject("EVT_GET_CURRENT_DOWNLOAD_SPEED", {});
  // Without a body the connection type is unknown, and it is counted under that word instead of
  // being dropped.
  cloud_sdk(*this).inject("EVT_CONNECT_SETUP_SUCC", {});
  cloud_sdk(*this).inject("EVT_ON_CGError", map({{"event", 7016001}}));
  settle();
  ASSERT_EQ(analytics.actions("cloud_notify_speed_download").size(), 1u);
  EXPECT_EQ(analytics.actions("cloud_notify_speed_download")[0]["result"], 12.5);
  EXPECT_EQ(show_calls(asked), "[[]]");
  ASSERT_EQ(analytics.actions("mini_client_conn_setup").size(), 1u);
  EXPECT_EQ(analytics.actions("mini_client_conn_setup")[0]["connect_type"], "unknown");
  EXPECT_EQ(show(calls("SYNC_NETWORK_QUALITY_VISIBLE").back().params), R"({"visible":false})");

  cloud_sdk(*this).inject("EVT_SHOW_RATIONALE_CLOSE_VIEW_EVENT", {});
  settle();
  ASSERT_EQ(analytics.actions("mini_client_exit_cloud_game").size(), 1u);
  EXPECT_EQ(analytics.actions("mini_client_exit_cloud_game")[0]["type"], "back_key");

  EXPECT_FALSE(host().service<FeatureService>().was_killed());
  // Remembered so that the check below measures this event alone, whatever stops went before.
  const size_t stops = calls("ASYNC_STOP_CLOUD_GAME").size();
  cloud_sdk(*this).inject("EVT_ON_CLOUD_DESTROYED", {});
  settle();
  // A settle is enough here. After exit_game the process lives on for two seconds once the stop
  // has answered.
  EXPECT_TRUE(host().service<FeatureService>().was_killed());
  EXPECT_EQ(calls("ASYNC_STOP_CLOUD_GAME").size(), stops + 1);
}

// Two starts before the client answered initialise it twice; once one of them succeeded, a later failure of
// the other leaves the client initialised.
TEST_P(CloudVendorTest, AnInitialisedClientStaysSoWhenASecondInitialisationFails) {
  package("mobile");
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"download_rules":{}}})"));
  // Both initialisations stay open until the replies are sent by hand, so the second start finds
  // the client not yet initialised.
  std::vector<ChannelReply> held;
  cloud_channel(*this).on_async("ASYNC_INIT_CLOUD_GAME",
                                [&held](const ChannelCall&, ChannelReply reply) { held.push_back(reply); });
  const Spy first, second;
  vendor().start_game({}, first);
  vendor().start_game({}, second);
  settle();
  ASSERT_EQ(held.size(), 2u);
  held[0](0, cloud_sdk(*this).init_body);
  // The failure arrives after the success. It goes to the second caller with its code and message,
  // and must not reset the state the first answer set.
  held[1](5, map({{"msg", "busy"}}));
  settle();
  EXPECT_EQ(show(first.only()), "[true]");
  EXPECT_EQ(show(second.only()), R"([false,5,"busy"])");
  const Spy third;
  vendor().start_game({}, third);
  settle();
  EXPECT_EQ(show(third.only()), "[true]");
  // The third start succeeds without a new initialisation, which proves the state survived.
  EXPECT_EQ(calls("ASYNC_INIT_CLOUD_GAME").size(), 2u);
}

TEST_P(CloudVendorTest, AQualityChangeThatFailsAnswersTheLevelInForce) {
  package("mobile");
  cloud_channel(*this).on_async("ASYNC_CHANGE_QUALITY_LEVEL",
                                [](const ChannelCall&, ChannelReply reply) { reply(5, map()); });
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"download_rules":{}}})"));
  const Spy before, after;
  vendor().change_quality_level(3, before);
  settle();
  // No stream has reported a level yet, so the failed change answers -1.
  EXPECT_EQ(show(before.only()), "[false,-1]");
  start_stream();
  // Sets the level in force to 4. The failed request for 3 must then answer 4, and
  // get_network_quality returns the event's whole record, loss ratio included.
  cloud_sdk(*this).inject("EVT_CLOUD_GAME_NETWORK_QUALITY", map({{"network_quality", 4}, {"loss_ratio", 1}}));
  settle();
  vendor().change_quality_level(3, after);
  settle();
  EXPECT_EQ(show(after.only()), "[false,4]");
  EXPECT_EQ(show(vendor().get_network_quality()), R"({"loss_ratio":1,"network_quality":4})");
}

// What JSON cannot carry is refused before the client sees it: a call with an answer fails, and nothing is
// sent again and again.
TEST_P(CloudVendorTest, ParametersThatJsonCannotCarryNeverReachTheClient) {
  package("mobile");
  use<CloudConfig>().SelfStart = true;
  use<Log>().open_log(true);
  const double inf = std::numeric_limits<double>::infinity();
  // A spy is a callback, which JSON has no form for; unused serves below as such a parameter,
  // while page and quality listen as usual.
  const Spy page, quality, unused;
  vendor().set_install_page_state_change_listener(page);
  vendor().pull_appstore_download_page(unused);
  vendor().change_quality_level(unused, quality);
  vendor().set_cloud_info("k", map({{"a", unused}}));
  vendor().show_tips(std::nan(""));
  vendor().show_floater_tips("tip", inf);
  use<CloudTipsHelper>().show_tips(
      map({{"startupData",
            map({{"scene", "s"}, {"message", "${countDown}"}, {"ext_data", map({{"countDown", inf}})}})}}));
  // This call reports the refusal to its caller as an error, whereas the others carry on.
  EXPECT_FALSE(error_of([&] { vendor().start_game_activity(unused); }).empty());
  // Long enough for a repeated attempt to show up as an extra log line or call in the counts
  // below.
  wait(5s);
  EXPECT_EQ(show_calls(page), "[[true],[false]]");
  EXPECT_EQ(show(quality.only()), "[false,-1]");
  for (const char* code :
       {"ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE", "ASYNC_CHANGE_QUALITY_LEVEL", "SYNC_SET_INFO", "CAST_SHOW_TIPS",
        "SYNC_SHOW_FLOATER_TIPS", "ASYNC_SHOW_TIPS", "SYNC_START_GAME_ACTIVITY"})
    EXPECT_TRUE(calls(code).empty()) << code;
  // Seven codes are checked above but six lines are expected, since start_game_activity raises its
  // error instead. A higher number would mean that something was tried again.
  EXPECT_EQ(logged("refused: JSON cannot carry its parameters"), 6);
  EXPECT_EQ(logged("SYNC_SET_INFO refused"), 1);
}

// Runs on Windows like PcCloudVendorTest, but its test packages the vendor in "cloud" mode, where
// a client does answer.
class WindowsCloudVendorTest : public CloudVendorTest {};
VUVODEZ_ON(WindowsCloudVendorTest, Os::kWindows);

// A cloud PC's calls and casts go by name, with their record as JSON text: the same refusal holds there.
TEST_P(WindowsCloudVendorTest, ParametersThatJsonCannotCarryNeverReachTheClient) {
  package("cloud");
  use<Log>().open_log(true);
  vendor().set_cloud_info("k", map({{"a", Callback([] {})}}));
  vendor().show_tips(std::numeric_limits<double>::infinity());
  // A plain value after the refused one: it must go through, and be the one SYNC_SET_INFO call
  // recorded.
  vendor().set_cloud_info("k", 1);
  EXPECT_TRUE(calls("CAST_SHOW_TIPS").empty());
  ASSERT_EQ(calls("SYNC_SET_INFO").size(), 1u);
  EXPECT_EQ(show(calls("SYNC_SET_INFO")[0].params), R"({"key":"k","value":1})");
  // The log line names the host function used, so a call and a cast are told apart and each is
  // refused once.
  EXPECT_EQ(logged("zuvoze_sync_call CLOUD_GAME SYNC_SET_INFO refused: JSON cannot carry its parameters"), 1);
  EXPECT_EQ(logged("zuvoze_cast CLOUD_GAME CAST_SHOW_TIPS refused: JSON cannot carry its parameters"), 1);
}

TEST_P(AndroidCloudVendorTest, StreamFiguresAreCountedAtMostOnceAMinute) {
  Analytics analytics(*this);
  stream_on_phone(analytics);
  const Value figures = map({{"bit_rate", 900}, {"network_delay", 35.7}, {"network_cost", 2}});
  // A bit rate of 0 is not counted and does not start the minute either: the figures sent right
  // after it are the ones recorded.
  cloud_sdk(*this).inject("EVT_ON_CG_INFO_CHANGE",
                          map({{"bit_rate", 0}, {"network_delay", 1}, {"network_cost", 1}}));
  cloud_sdk(*this).inject("EVT_ON_CG_INFO_CHANGE", figures);
  wait(Seconds(59));
  // At 59 seconds the figures are dropped; one second later the same figures count again, giving
  // two in total.
  cloud_sdk(*this).inject("EVT_ON_CG_INFO_CHANGE", figures);
  settle();
  ASSERT_EQ(analytics.actions("mini_client_cg_info").size(), 1u);
  // The delay of 35.7 is recorded as 35, cut off and not rounded to 36.
  EXPECT_TRUE(includes(analytics.actions("mini_client_cg_info")[0], R"({"network_delay":35})"));
  wait(Seconds(1));
  cloud_sdk(*this).inject("EVT_ON_CG_INFO_CHANGE", figures);
  settle();
  EXPECT_EQ(analytics.actions("mini_client_cg_info").size(), 2u);
}

TEST_P(CloudVendorTest, LoginEventsReachTheHostOnlyWhileStreaming) {
  package("mobile");
  vendor().init(VendorOptions(map()), Spy());
  settle();
  // A fresh install streams while it downloads; play locally first.
  use<CloudStat>().set_mobile_run_mode(std::string(MOBILE_RUN_MODE::MODE_NORMAL_GAME));
  Topics& topics = use<Topics>();
  topics.publish(topic::quarvel::VENDOR_LOGIN_END, false, Value());
  // Lets the login event be handled while the mode is still the normal game. It is not kept for
  // later: after the switch two login events are expected, not three.
  settle();
  EXPECT_TRUE(calls("CAST_LOGIN_EVENT").empty());
  use<CloudStat>().set_mobile_run_mode(std::string(MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE));
  topics.publish(topic::quarvel::VENDOR_LOGIN_END, false, Value());
  // A failed acquisition carries no arguments and reaches the client as ACQUIRE_END with a false
  // result.
  topics.publish(topic::quarvel::ACQUIRE_FAILED);
  topics.publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, map({{"speed", 37.5}}));
  topics.publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, map());
  // A speed that is no finite number, or becomes none in kilobits, counts as none.
  for (const double speed : {std::numeric_limits<double>::infinity(), std::nan(""), 1e308})
    topics.publish(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED, map({{"speed", speed}}));
  topics.publish(CLOUD_TOPIC::TOPIC_LIMIT_STATE_CHANGE, 1);
  settle();
  ASSERT_EQ(calls("CAST_LOGIN_EVENT").size(), 2u);
  EXPECT_EQ(show(calls("CAST_LOGIN_EVENT")[0].params), R"({"login_event":"LOGIN_END","login_result":false})");
  EXPECT_EQ(show(calls("CAST_LOGIN_EVENT")[1].params),
            R"({"login_event":"ACQUIRE_END","login_result":false})");
  // One call for 37.5, one for the record without a speed and three from the loop. A speed that
  // cannot be used is still sent, as 0, so the client does not keep showing an old one.
  ASSERT_EQ(calls("CAST_DOWNLOAD_SPEED_CHANGED").size(), 5u);
  // 37.5 times 8 is 300. The same factor takes 1e308 beyond the range of a double, which is why
  // that finite input ends as 0.
  EXPECT_EQ(calls("CAST_DOWNLOAD_SPEED_CHANGED")[0].params["speed"], 300);
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(calls("CAST_DOWNLOAD_SPEED_CHANGED")[i].params["speed"], 0) << i;
  EXPECT_EQ(show(calls("SYNC_SET_INFO").back().params),
            R"({"key":"info_key_download_speed_control","value":1})");
}

}  // namespace
}  // namespace vuvodez::test
