// The cloud dialogs and tips as the page, the streaming host and the player see them.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/web_view_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_floater.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_text_web.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"
#include "vuvodez/cloud_game/cloud_ui/cloud_ui_web.h"
#include "vuvodez/cloud_game/cloud_ui/size_text.h"
#include "vuvodez/cloud_game/cloud_ui_stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez::test {
namespace {

// Drives the cloud dialogs, tips, floater and statistics and checks what reaches the fake host:
// web pages, channel calls, analytics records and stored values. A dialog opens a page, which the
// test answers by posting a button press; a tip is a channel call whose reply the fixture holds
// until the test ends it. Countdowns and repeated checks move only with simulated time, through
// settle and wait. The cloud configuration is initialised before the screens are used, and again
// after a simulated restart.
Value press(std::string_view button_id) {
  return map({{"chl", "cloud_game"}, {"type", "btn_click_event"}, {"params", map({{"btn_id", button_id}})}});
}

// Stands in for the host's side of a tip. Shown texts pile up in shown_tips, tip_reply holds the
// answer still owed for the tip on screen, and tip_calls keeps every reply ever handed over, so a
// test can also answer a call that was replaced.
class CloudUiTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CloudUiTest() {
    package_micro_client(*this);
    game_.configure();
    use<CloudConfig>().init_config({});
    // The host answers a tip once, when it leaves the screen; a repeated call replaces its text in place.
    cloud_channel(*this).on_async("ASYNC_SHOW_TIPS", [this](const ChannelCall& call, ChannelReply reply) {
      shown_tips.push_back(call.params["tips_content"].text());
      // Overwrites the reply of the call before, because a text replaced in place is still one tip
      // and owes one answer.
      tip_reply = std::make_shared<ChannelReply>(reply);
      tip_calls.push_back(reply);
    });
    cloud_channel(*this).on("CAST_HIDE_TIPS", [this](const ChannelCall&) {
      // A hide asked for by the SDK also ends the tip, so the waiting reply gets onHide just as if
      // the tip had timed out on screen.
      end_tip(map({{"tips_cb_event", "onHide"}}));
      return Value();
    });
  }
  void end_tip(const Value& body) {
    // The member is emptied before the reply runs: if the answer brings up the next tip at once,
    // the reply stored for that one is not wiped. Ending a tip when none is shown does nothing.
    if (const std::shared_ptr<ChannelReply> reply = std::exchange(tip_reply, nullptr)) (*reply)(0, body);
  }
  Value tip(std::string_view scene, std::string_view message, const Value& count_down = {},
            Callback cb = {}) {
    const Value record = map({{"scene", scene}, {"message", message}, {"type", "tips"}});
    // The countdown goes in only when given, so a plain tip has no ext_data at all.
    if (!count_down.is_nil()) record.set("ext_data", map({{"countDown", count_down}}));
    return map({{"startupData", record}, {"js_callback", cb}});
  }
  std::vector<std::string> opened() { return opened_urls(*this); }

  Game game_{world(), device()};
  std::vector<std::string> shown_tips;
  std::shared_ptr<ChannelReply> tip_reply;
  std::vector<ChannelReply> tip_calls;
};

TEST_F(CloudUiTest, ACountdownTipCountsToZeroAndThenHides) {
  use<CloudTipsHelper>().show_tips(tip("play_time_over", "${countDown}s left", 3));
  // Two seconds more than the count needs, so a text below zero or a second hide would be seen.
  // The texts come at 0, 1, 2 and 3 seconds.
  wait(Seconds(5));
  EXPECT_EQ(shown_tips, (std::vector<std::string>{"3s left", "2s left", "1s left", "0s left"}));
  EXPECT_EQ(cloud_channel(*this).calls("CAST_HIDE_TIPS").size(), 1u);
}

TEST_F(CloudUiTest, AnEndedCountdownNeverComesBackWithTheNextTipsText) {
  use<CloudTipsHelper>().show_tips(tip("first", "A ${countDown}", 10));
  // The second tip waits behind the first, but its count already runs: when it appears after two
  // seconds it starts at 8, not at 10.
  use<CloudTipsHelper>().show_tips(tip("second", "B ${countDown}", 10));
  wait(Seconds(2));
  end_tip(map({{"tips_cb_event", "onClose"}}));  // A leaves early; B starts within the same second.
  wait(Seconds(2));
  // An "A 7" after "B 8" would mean that the countdown of the ended tip still wrote over the text
  // of its successor.
  const std::vector<std::string> expected = {"A 10", "A 9", "A 8", "B 8", "B 7", "B 6"};
  EXPECT_EQ(shown_tips, expected);
}

TEST_F(CloudUiTest, ACountdownHoldsNoAnswerForTheCallsItReplaced) {
  const Spy pressed;
  use<CloudTipsHelper>().show_tips(tip("play_time_over", "${countDown}s left", 10, pressed));
  wait(Seconds(4));
  // One call for the first text and one for each of the four seconds since: 10, 9, 8, 7 and 6.
  ASSERT_EQ(tip_calls.size(), 5u);
  // The host replaced the first call's text in place; an answer to it anyway finds nobody waiting.
  tip_calls[0](0, map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  wait(Seconds(1));
  EXPECT_EQ(pressed.count(), 0u);
  EXPECT_EQ(shown_tips.back(), "5s left");
  // This answers the newest call, the one the tip still owes, so the press reaches the caller
  // exactly once.
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  settle();
  EXPECT_EQ(pressed.count(), 1u);
}

TEST_F(CloudUiTest, WaitingTipsKeepTheirPlaceAndAPressReachesTheContent) {
  const Spy pressed;
  use<CloudTipsHelper>().show_tips(tip("C", "c"));
  use<CloudTipsHelper>().show_tips(tip("A", "first a"));
  use<CloudTipsHelper>().show_tips(tip("B", "b"));
  // Tip C is on screen while A and B wait. The second A has the same scene as the waiting one, so
  // it takes over that place ahead of B, with its own text and callback, and "first a" is never
  // shown.
  use<CloudTipsHelper>().show_tips(tip("A", "second a", {}, pressed));
  settle();
  end_tip(map({{"tips_cb_event", "onClose"}}));
  settle();
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  settle();
  EXPECT_EQ(shown_tips, (std::vector<std::string>{"c", "second a", "b"}));
  // The press arrives in the shape a dialog page would post: the host's tips_btn_click_params
  // becomes btn_id, so the same content callback can serve tips and pages.
  EXPECT_EQ(show(pressed.only()),
            R"([{"args":{"chl":"cloud_game","params":{"btn_id":"1"},"type":"btn_click_event"}}])");
}

TEST_F(CloudUiTest, AGameTipWithoutARecordIsRefusedInTheLog) {
  use<Log>().open_log(true);
  // The three refusals are a content that is no map, a map without startupData, and startupData
  // that is no record.
  for (const Value& content : {Value("a tip"), map(), map({{"startupData", "a tip"}})}) {
    call("cloud_game.cloud_ui.cloud_tips_helper", "show_tips", {content});
  }
  settle();
  EXPECT_TRUE(shown_tips.empty());
  EXPECT_EQ(logged("show_tips without a tip record"), 3);
  // A refused tip must not hold a place in the line, or this good one would wait behind it for
  // ever.
  use<CloudTipsHelper>().show_tips(tip("A", "a"));
  settle();
  EXPECT_EQ(shown_tips, (std::vector<std::string>{"a"}));
}

TEST_F(CloudUiTest, ATipsButtonClosesNoPageThatHappensToBeOpen) {
  const Value login_page = map();
  host().service<WebViewService>();
  use<WebQueue>().add_webview("https://login.example.com/", {}, {});
  settle();
  const Spy started;
  // A tip has no page of its own. Its button runs the caller's action, but the page on top of the
  // web queue belongs to someone else and has to stay showing.
  use<CloudUiWeb>().show_pkg_installed_tips(started);
  settle();
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  settle();
  EXPECT_EQ(started.count(), 1u);
  EXPECT_EQ(Page(*this)->url(), "https://login.example.com/");
  EXPECT_EQ(Page(*this)->state(), WebPage::State::kShowing);
}

TEST_F(CloudUiTest, TheDialogPageGetsItsRecordWithTheLiveValuesAndItsErrorCode) {
  const Spy retried;
  // The first two arguments end up as the "(2-5003)" suffix of the message, and the last is the
  // action behind button "1".
  use<CloudUiWeb>().show_cloud_error(2, 5003, false, retried);
  settle();
  Page page(*this);
  EXPECT_EQ(page->url(), "file:///android_asset/demo/js/cloud_game/modal.html");
  const Value record = page.startup_data()["init_params"]["dialog_info"];
  EXPECT_EQ(record["scene"], "cloud_connect_failed_with_downloading");
  EXPECT_TRUE(record["message"].text().ends_with("(2-5003)")) << record["message"].text();
  // The live values travel beside the message in "data", under the key exactly as it is spelt
  // here.
  EXPECT_TRUE(record["data"].has("remainTimeTemplete"));
  page.post(press("1"));
  EXPECT_EQ(retried.count(), 1u);
}

TEST_F(CloudUiTest, TheFrontsDialogsOpenThroughTheBridgeAndAnswerTheCallersAction) {
  struct Case {
    const char* function;
    Values leading;
    const char* scene;
    const char* button;
  };
  // Each row gives the arguments that come before the action, and the button whose press should
  // run it; that is "1" for the unknown-reason error and "2" for the other two.
  const Case cases[] = {
      {"show_cloud_error_with_reason", {2, 5003, true}, "cloud_connect_failed_with_unknown_reason", "1"},
      {"show_on_cg_error", {}, "on_cg_error", "2"},
      {"show_exit_confirm", {false}, "exit_confirm", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const Spy action;
    Values args = c.leading;
    // The action is the last argument in each of these functions, so it can be appended after the
    // leading ones.
    args.push(action);
    call("cloud_game.cloud_ui.cloud_ui_web", c.function, args);
    settle();
    Page page(*this);
    EXPECT_EQ(page.startup_data()["init_params"]["dialog_info"]["scene"], c.scene);
    page.post(press(c.button));
    settle();
    EXPECT_EQ(action.count(), 1u);
    wait(Seconds(2));
  }
}

TEST_F(CloudUiTest, TheContentGettersAnswerThroughTheBridge) {
  struct Case {
    const char* getter;
    Values args;
    const char* scene;
    const char* message_end;
  };
  const Case cases[] = {
      {"get_cloud_error", {2, 5003, false}, "cloud_connect_failed_with_downloading", "(2-5003)"},
      {"get_cloud_error_with_reason",
       {2, 5003, true},
       "cloud_connect_failed_with_unknown_reason",
       "（2-5003）"},
      {"get_on_cg_error", {Value(), false}, "on_cg_error", "()"},
      {"get_exp_time_over_with_download_unfinish_counting", {}, "download_exper_time_over_counting", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.getter);
    const Value content = call("cloud_game.cloud_ui.cloud_content_normal_web", c.getter, c.args).first();
    EXPECT_EQ(content["startupData"]["scene"], c.scene);
    // An empty ending fits any text, so for the last getter only the scene is really checked. The
    // nil code of get_on_cg_error leaves empty brackets, not the word "nil".
    EXPECT_TRUE(content["startupData"]["message"].text().ends_with(c.message_end));
  }
}

// The host's own dialogs get their contents by the sets' exported names, as the web contents do.
TEST_F(CloudUiTest, TheNativeContentsAreReachedByTheirNames) {
  // An empty action is enough here: the test looks at the labels of the buttons and presses none.
  const Callback retry = [] {};
  const Value normal =
      call("cloud_game.cloud_ui.cloud_content_normal", "network_error", {3, Value()}).first();
  // The second number is nil and leaves its place empty, so the suffix reads "(3-)".
  EXPECT_EQ(normal["msg"].text(), use<UiStrings>().getString("cloud_mode_net_error_tips") + "(3-)");
  const Value instant =
      call("cloud_game.cloud_ui.cloud_content_instant", "network_error_retry", {3, 7, retry}).first();
  // With a retry action the content has two buttons, and the retry label is the second of them, at
  // index 1.
  ASSERT_EQ(instant["btn"].size(), 2u);
  EXPECT_EQ(instant["btn"].at(1).text(), use<UiStrings>().getString("cloud_btn_retry"));
  const Value stop = call("cloud_game.cloud_ui.cloud_content_normal", "stop_cloud_game_by_server").first();
  EXPECT_EQ(stop["btn"].size(), 1u);
  // The instant set has no download: what it lacks fails by name.
  EXPECT_EQ(error_of([&] {
              call("cloud_game.cloud_ui.cloud_content_instant", "get_download_finish", {false, true});
            }),
            "get_download_finish unimplemented");
}

// The server may give the continue-play time in part minutes, which a whole-number place cannot show.
TEST_F(CloudUiTest, ANativeTextWhosePlacesDoNotFitShowsItsTemplate) {
  use<Log>().open_log(true);
  // The minutes go into a whole-number place of the button's text. 7.5 does not fit there, so the
  // button keeps the unfilled template, and the single log line shows that only this one text
  // failed.
  use<CloudConfig>().FinishDownloadContinuePlayTime = 7.5;
  const Value finish =
      call("cloud_game.cloud_ui.cloud_content_normal", "get_download_finish", {false, true}).first();
  ASSERT_EQ(finish["btn"].size(), 2u);
  EXPECT_EQ(finish["btn"].at(0).text(), use<UiStrings>().getString("cloud_mode_more_experience"));
  EXPECT_EQ(logged("format failed"), 1);
  // Places that fit are filled, a percent in a text place included.
  call("cloud_game.cloud_ui.cloud_content_normal", "set_download_progress", {2000000, 500000});
  // This operation takes the total first and the downloaded size second, the reverse of
  // CloudUi::set_download_progress. 500,000 of 2,000,000 is 25 percent, and the total is shown as
  // 1.5M after the size correction.
  EXPECT_EQ(call("cloud_game.cloud_ui.cloud_content_normal", "stop_cloud_game_by_server").first()["msg"],
            "极速版体验时间已达120分钟上限。游戏正在下载额外资源1.5M(已下载25%),马上即可体验");
}

// The interface and each set answer by name every operation of the interface; what a set lacks fails.
TEST_F(CloudUiTest, WhatAContentSetLacksFailsByItsName) {
  struct Case {
    const char* module;
    const char* operation;
  };
  const Case cases[] = {
      {"cloud_content_interface", "show_flash_screen"},
      {"cloud_content_interface", "get_storage_error"},
      {"cloud_content_interface", "set_download_progress"},
      {"cloud_content_normal_web", "show_flash_screen"},
      {"cloud_content_normal_web", "network_error"},
      {"cloud_content_normal_web", "cloud_error"},
      {"cloud_content_normal_web", "set_download_progress"},
      {"cloud_content_instant", "get_storage_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // The same two arguments serve all the operations, because the failure has to name the
    // operation and does not depend on what was passed.
    EXPECT_EQ(error_of([&] {
                call(concat("cloud_game.cloud_ui.", c.module), c.operation, {1, 2});
              }),
              concat(c.operation, " unimplemented"));
  }
  // The built-in texts are a module of their own.
  const Value ext = variable("cloud_game.cloud_ui.cloud_web_text_res", "ext");
  EXPECT_EQ(ext["ab_flag"], "A");
  // The try-play list is checked by its first entry, which has to be the Wi-Fi splash.
  EXPECT_EQ(variable("cloud_game.cloud_ui.cloud_web_text_res", "dialog_infos_try_play").at(0)["scene"],
            "splash_wifi");
}

TEST_F(CloudUiTest, TheDownloadOfTheErrorWithoutDownloadIsTheCallersAction) {
  const Spy download;
  use<CloudUiWeb>().show_cloud_error_without_download({}, {}, true, download);
  settle();
  Page page(*this);
  const Value record = page.startup_data()["init_params"]["dialog_info"];
  // Both error numbers are absent here, and each leaves its place in the suffix empty, so only the
  // dash remains.
  EXPECT_TRUE(record["message"].text().ends_with("(-)")) << record["message"].text();
  page.post(press("1"));
  EXPECT_EQ(download.count(), 1u);
}

TEST_F(CloudUiTest, TheReasonFormUsesTheFullWidthSuffix) {
  use<CloudUiWeb>().show_cloud_error_with_reason(2, 5003, true, {});
  settle();
  const Value record = Page(*this).startup_data()["init_params"]["dialog_info"];
  // The brackets are the full-width ones, which are other characters than the plain brackets of
  // show_cloud_error; a comparison with "(2-5003)" would fail.
  EXPECT_TRUE(record["message"].text().ends_with("（2-5003）")) << record["message"].text();
}

TEST_F(CloudUiTest, TheStorageDialogAnswersOnlyItsRetryButton) {
  const Spy retried;
  use<CloudUiWeb>().show_storage_error(retried);
  settle();
  Page page(*this);
  // This dialog names its button "retry" instead of numbering it. A press with the usual "1" has
  // to leave the action alone and the page able to take the next press.
  page.post(press("1"));
  EXPECT_EQ(retried.count(), 0u);
  page.post(press("retry"));
  EXPECT_EQ(retried.count(), 1u);
}

TEST_F(CloudUiTest, NothingOpensWhileCloudPlayIsNotVisible) {
  // With SelfStart off cloud play counts as not visible. A dialog and a tip are both tried, since
  // one would show up as an opened page and the other as a channel call.
  use<CloudConfig>().SelfStart = false;
  use<CloudUiWeb>().show_exit_confirm(false, {});
  use<CloudUiWeb>().show_network_quality_low();
  settle();
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(shown_tips.empty());
}

TEST_F(CloudUiTest, AFormatWhosePlacesDoNotFitItsValuesGivesTheTemplate) {
  struct Case {
    const char* pattern;
    Values values;
    const char* shown;
  };
  // One wrong or missing value spoils the whole format: "many" in a number place leaves even "%%"
  // undoubled in the result, and "%s of %s" with a single value is not filled halfway. A lone
  // percent at the end also comes back unchanged.
  const Case cases[] = {
      {"(%d%%)", {45}, "(45%)"},
      {"(%d%%)", {"many"}, "(%d%%)"},
      {"%s of %s", {"one"}, "%s of %s"},
      {"100%", {}, "100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(use<CloudUi>().format(c.pattern, c.values), c.shown) << c.pattern;
  }
}

TEST_F(CloudUiTest, EachProcessRecordsItsFirstStepAndEachNewTensStepOfTheDownload) {
  // A restart stands for a new process: what was in memory is gone and the stored progress record
  // remains, so the game and the cloud configuration have to be set up again.
  const auto restart_cloud = [this] {
    restart();
    game_.configure();
    use<CloudConfig>().init_config({});
  };
  std::vector<std::string> seen;
  // What has been sent so far, read before each restart.
  const auto take = [this, &seen] {
    // The analytics still hold what earlier processes sent, so each reading starts the list afresh
    // instead of adding to it.
    seen.clear();
    for (const Value& r : Analytics(*this).actions("download_progress")) {
      // Only these five fields are compared. One that a record lacks drops out of the text, which
      // is how the expected lines tell a first process, without restart_times, from a restarted
      // one.
      seen.push_back(show(map({{"type", r["type"]},
                               {"duration", r["duration"]},
                               {"restart_times", r["restart_times"]},
                               {"result", r["result"]},
                               {"speed", r["speed"]}})));
    }
  };
  // The downloaded size comes first, then the total: 4,300,000 of 10,000,000 is 43 percent and
  // therefore step 4.
  use<CloudUi>().set_download_progress(4'300'000, 10'000'000);
  take();
  restart_cloud();
  use<CloudUi>().set_download_progress(4'300'000, 10'000'000);  // the same step again, after a restart
  wait(Seconds(10));
  use<CloudUi>().set_download_progress(6'000'000, 10'000'000);  // a jump: only step 6
  // 65 percent is still step 6, so nothing is sent for it.
  use<CloudUi>().set_download_progress(6'500'000, 10'000'000);
  wait(Seconds(5));
  // Duration and speed count from the size this process first saw, not from the step before:
  // 10,000,000 less 4,300,000 is 5,700,000 bytes in 15 seconds, which gives 380. The step at 60
  // percent gave 170 by the same rule, from 1,700,000 bytes in 10 seconds.
  use<CloudUi>().set_download_progress(10'000'000, 10'000'000);
  take();
  restart_cloud();
  use<CloudUi>().set_download_progress(500'000, 10'000'000);  // the last step removed the record
  take();

  EXPECT_EQ(seen, (std::vector<std::string>{
                      R"({"duration":0,"type":4})",
                      R"({"duration":0,"restart_times":1,"result":1,"type":4})",
                      R"({"duration":10,"restart_times":1,"result":1,"speed":170,"type":6})",
                      R"({"duration":15,"restart_times":1,"result":1,"speed":380,"type":10})",
                      R"({"duration":0,"type":0})",
                  }));
}

// iOS tells a store that cannot be read from an empty one.
class ProgressRecordTest : public SdkTestOn<Os::kIos> {
 protected:
  ProgressRecordTest() { reopen(); }
  // Sets up the package and configuration without touching the stored record; the constructor and
  // each simulated restart use it.
  void reopen() {
    package_micro_client(*this);
    use<CloudConfig>().init_config({});
  }
};

// A step heard while the progress record cannot be read is sent, and the stored record is not replaced by a
// fresh one: the next process counts its restarts on.
TEST_F(ProgressRecordTest, ARecordThatCannotBeReadIsNotWrittenOver) {
  LazyKeyStore(sdk(), "CLOUD_DOWNLOAD_PROGRESS_INFO", {.is_json = true, .permanent = false})
      .set(parse(R"({"index":4,"index_time":0,"duration_time":0,"restart_times":5})"));
  // The record was written by the test itself, so a restart is needed for the module to meet it as
  // something an earlier process left.
  restart();
  reopen();
  use<CloudUi>().set_download_progress(0, 10'000'000);  // Nothing downloaded: no step, and no record read.
  // The record's read fails; the store could still be written.
  KeyStoreService& stores = host().service<KeyStoreService>();
  // Only the first read fails, and the call above made none, so the failing one is the read of the
  // progress record. Later reads work again, which would let a careless write through.
  stores.fail_reads([reads = 0]() mutable { return reads++ == 0; });
  use<CloudUi>().set_download_progress(4'300'000, 10'000'000);
  stores.fail_reads({});
  // The step is reported although nothing is known of the earlier processes.
  EXPECT_EQ(Analytics(*this).actions("download_progress").size(), 1u);
  restart();
  reopen();
  use<CloudUi>().set_download_progress(4'300'000, 10'000'000);
  const std::vector<Value> sent = Analytics(*this).actions("download_progress");
  ASSERT_FALSE(sent.empty());
  // Five stored restarts plus this one. Had the process with the failed read stored a fresh
  // record, the count would have begun again and could not reach 6.
  EXPECT_EQ(sent.back()["restart_times"], 6);
}

// A stored record from an earlier process may hold any figures: they add up without wrapping round.
TEST_F(CloudUiTest, AStoredProgressRecordWithHugeFiguresIsCountedOnWithoutWrapping) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  LazyKeyStore stored(sdk(), "CLOUD_DOWNLOAD_PROGRESS_INFO", {.is_json = true, .permanent = false});
  // The stored time lies so far in the past that the seconds since then are already about nine
  // quintillion, and the stored duration is as large again. Their sum passes the 64-bit limit, so
  // it has to stop at kMost instead of turning negative.
  stored.set(parse(R"({"index":4,"index_time":-9000000000000000000,"duration_time":9000000000000000000,
                       "restart_times":9223372036854775807})"));
  use<CloudUi>().set_download_progress(6'000'000, 10'000'000);  // a new step: the time since adds up
  const std::vector<Value> first = Analytics(*this).actions("download_progress");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["type"], 6);
  EXPECT_EQ(first[0]["duration"], kMost);
  restart();
  game_.configure();
  use<CloudConfig>().init_config({});
  // 65 percent is the same step 6 as before, so this process counts as one more restart. The count
  // already stands at the largest value and must stay there.
  use<CloudUi>().set_download_progress(6'500'000, 10'000'000);  // the same step: one restart more
  const std::vector<Value> again = Analytics(*this).actions("download_progress");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1]["restart_times"], kMost);
  EXPECT_EQ(again[1]["duration"], kMost);
  LazyKeyStore reread(sdk(), "CLOUD_DOWNLOAD_PROGRESS_INFO", {.is_json = true, .permanent = false});
  // The index moved from 4 to 6, so the capped figures did not keep the record from being stored.
  EXPECT_EQ(reread.get()["index"], 6);
}

TEST_F(CloudUiTest, AnErrorTakesItsDialogByTheNetworkAndIsNotShownOnceTheDownloadFinished) {
  struct Case {
    int network;
    int error_type;
    const char* statistic;
    const char* scene;
  };
  // The first two rows differ in the kind of error: the dialog is the same and the statistic is
  // not. The third repeats the first with the network at 0, which changes both.
  const Case cases[] = {
      {1, ErrorType::CloudStartError, "cloud_link_failed_page", "cloud_connect_failed_with_unknown_reason"},
      {1, ErrorType::CloudCGError, "cloud_cg_failed_page", "cloud_connect_failed_with_unknown_reason"},
      {0, ErrorType::CloudStartError, "network_link_failed_page", "cloud_connect_failed_with_no_network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statistic);
    Analytics analytics(*this);
    host().service<DeviceService>().change_network(c.network);
    const Spy retried;
    use<CloudUi>().set_ui_error(c.error_type, 5003, retried);
    settle();
    EXPECT_EQ(analytics.actions(c.statistic).size(), 1u);
    Page page(*this);
    EXPECT_EQ(page.startup_data()["init_params"]["dialog_info"]["scene"], c.scene);
    page.post(press("1"));
    settle();
    EXPECT_EQ(retried.count(), 1u);
    wait(Seconds(2));
    // Cleared at the end of the round so that the count of one in the next round covers only its
    // own error.
    analytics.clear();
  }
  host().service<DeviceService>().change_network(1);
  use<CloudUi>().mark_download_finish();
  Analytics analytics(*this);
  analytics.clear();
  // The rounds above opened pages of their own, so the number is compared with the one from before
  // the call, not with zero.
  const size_t pages = opened().size();
  use<CloudUi>().set_ui_error(ErrorType::CloudStartError, 5003, {});
  settle();
  EXPECT_TRUE(analytics.actions("cloud_link_failed_page").empty());
  EXPECT_EQ(opened().size(), pages);
}

// The switch tip is already waiting behind the download-complete tip when the player presses the latter.
TEST_F(CloudUiTest, ThePlayerWhoLeavesByTheCompleteTipIsNotSwitchedAgainWhenTheCountdownEnds) {
  Analytics analytics(*this);
  // The deadline is the present moment, so the very first check finds it passed.
  use<CloudUi>().show_download_finish(static_cast<double>(sdk().wall_time()));
  wait(Seconds(11));  // The first check finds the deadline passed and puts the switch tip in line.
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  // One second beyond the 30 seconds of the switch countdown. If the press had not settled the
  // matter, the timer would send a second exit in this time.
  wait(Seconds(31));
  const std::vector<Value> exits = analytics.actions("mini_client_exit_cloud_game");
  ASSERT_EQ(exits.size(), 1u);
  // The single exit carries the type of the tip the player pressed.
  EXPECT_EQ(exits[0]["type"], "complete_tips");
  EXPECT_TRUE(analytics.actions("download_complete_play_again_timeup_page_reload").empty());
}

// The resources were lost and completed again: the second completion's countdown takes the place of the
// first.
TEST_F(CloudUiTest, ANewCompletionsCountdownReplacesTheEarlierOne) {
  Analytics analytics(*this);
  use<CloudUi>().show_download_finish(static_cast<double>(sdk().wall_time()) + 100);
  wait(Seconds(5));
  use<CloudUi>().show_download_finish(static_cast<double>(sdk().wall_time()) + 100);
  // Both deadlines, at 100 and at 105 seconds, fall into this time. A first countdown that was
  // still alive would record the time-up page a second time.
  wait(Seconds(200));
  EXPECT_EQ(analytics.actions("download_complete_play_again_timeup_page").size(), 1u);
  EXPECT_EQ(cloud_channel(*this).calls("SYNC_SHOW_FLOATER_TIPS").size(),
            1u);  // At the new one's first check.
}

// The floater's completion tip names its minutes; a call without them is the caller's error, never "nil" on
// the player's screen.
TEST_F(CloudUiTest, TheCompletionTipOfTheFloaterNamesItsMinutes) {
  // The missing minutes have to raise an error before anything is sent, which the empty list of
  // floater calls confirms.
  EXPECT_FALSE(
      error_of([&] { call("cloud_game.cloud_ui.cloud_floater", "show_download_complete"); }).empty());
  EXPECT_TRUE(cloud_channel(*this).calls("SYNC_SHOW_FLOATER_TIPS").empty());
  // Only the first argument is shown; the 5 does not appear in the text.
  call("cloud_game.cloud_ui.cloud_floater", "show_download_complete", {30, 5});
  call("cloud_game.cloud_ui.cloud_floater", "show_download_complete", {0.5});
  const std::vector<ChannelCall> tips = cloud_channel(*this).calls("SYNC_SHOW_FLOATER_TIPS");
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[0].params["floater_tips_message"], "30分钟后将自动打开完整版");
  // Part minutes are written as they are, not rounded to a whole number.
  EXPECT_EQ(tips[1].params["floater_tips_message"], "0.5分钟后将自动打开完整版");
}

// The server's stop notice came twice: one dialog, brought back once each ten seconds.
TEST_F(CloudUiTest, ARepeatedServerStopKeepsOneLoop) {
  const auto shown = [this] {
    size_t count = 0;
    for (const WebPage& page : host().service<WebViewService>().pages()) {
      // The comparison adds one for each page of this scene. Pages stay listed by the service, so
      // the sum grows each time the dialog comes back.
      count += page.startup_data()["init_params"]["dialog_info"]["scene"] == "exper_time_over";
    }
    return count;
  };
  use<CloudUi>().show_stop_cloud_game_by_server();
  wait(Seconds(5));
  use<CloudUi>().show_stop_cloud_game_by_server();
  settle();
  // Taken after the second notice, so whatever that notice opened at once is already in the count
  // and only the repeats are measured.
  const size_t at_first = shown();
  wait(Seconds(20));
  // Twenty seconds hold two rounds of a single loop; a second loop started by the repeated notice
  // would have added four pages.
  EXPECT_EQ(shown(), at_first + 2);
  Analytics analytics(*this);
  use<CloudUi>().mark_download_finish();
  wait(Seconds(41));  // The next check finds the download finished; the local game follows 30 s later.
  EXPECT_EQ(analytics.actions("stop_cloud_game_download_complete_play_again_timeup_page").size(), 1u);
  EXPECT_EQ(analytics.actions("stop_cloud_game_download_complete_play_again_timeup_page_auto_reload").size(),
            1u);
}

TEST_F(CloudUiTest, TheSwitchTipsButtonSwitchesOnceAndItsTimerFindsItDone) {
  Analytics analytics(*this);
  use<CloudUi>().show_download_finish(static_cast<double>(sdk().wall_time()));
  wait(Seconds(11));
  end_tip(map({{"tips_cb_event", "onClose"}}));  // The complete tip goes; the switch tip shows.
  wait(Seconds(2));
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", "1"}}));
  // The 30-second switch timer runs out in this time although the button was already pressed, and
  // it must not send another exit.
  wait(Seconds(31));
  const std::vector<Value> exits = analytics.actions("mini_client_exit_cloud_game");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0]["type"], "complete_tips");
  // The switch by button has a statistic of its own, apart from the one for the page being shown.
  EXPECT_EQ(analytics.actions("download_complete_play_again_timeup_page_click_reload").size(), 1u);
}

TEST_F(CloudUiTest, AbsentSizesCountAsNothingThroughTheBridge) {
  // The absent value is the downloaded size, so the percentage is 0 while the total still gives
  // its text.
  call("cloud_game.cloud_ui", "set_download_progress", {Value(), 2'000'000});
  EXPECT_EQ(show(call("cloud_game.cloud_ui", "get_download_progress_text")), R"(["1.5M",0])");
  EXPECT_EQ(show(call("cloud_game.cloud_ui", "_get_size_show", {2'000'000})), R"(["1.5M",0])");
  // In _get_size_show the total comes first, and here the downloaded size is left out altogether
  // instead of passed as nil; both content sets answer as CloudUi does.
  for (const char* content :
       {"cloud_game.cloud_ui.cloud_content_normal_web", "cloud_game.cloud_ui.cloud_content_normal"})
    EXPECT_EQ(show(call(content, "_get_size_show", {2'000'000})), R"(["1.5M",0])") << content;
}

// Asked by name without a delay, the splash goes at once; the callback may be left out too.
TEST_F(CloudUiTest, HidingTheSplashByNameWithoutADelayHidesItAtOnce) {
  const Spy hidden;
  call("cloud_game.cloud_ui", "hide_flash_screen", {Value(), hidden});
  // Read without settling or waiting, so an absent delay has to call back within the call itself.
  EXPECT_EQ(show(hidden.only()), "[true]");
  EXPECT_EQ(error_of([&] { call("cloud_game.cloud_ui", "hide_flash_screen"); }), "");
}

TEST(SizeTextTest, ShowsTheCorrectedTotalAndNeverDividesByNothing) {
  struct Case {
    double total, downloaded;
    std::string text;
    int64_t percent;
  };
  // The total is multiplied by the factor 0.8 and divided by 1,048,576: 2,000,000 gives 1.526 and
  // shows as 1.5M, while 1,000,000 gives 0.763, which is below one and keeps three decimals. A
  // total of zero or less gives 0 percent whatever was downloaded.
  const std::vector<Case> cases = {{2000000, 500000, "1.5M", 25},
                                   {1000000, 0, "0.763M", 0},
                                   {0, 0, "0.000M", 0},
                                   {0, 100, "0.000M", 0},
                                   {-1, 100, "-0.000M", 0}};
  for (const Case& each : cases) {
    const SizeText shown = size_show(each.total, each.downloaded, 0.8);
    EXPECT_EQ(shown.total_text, each.text) << each.total;
    EXPECT_EQ(shown.percent, each.percent) << each.total;
  }
}

TEST_F(CloudUiTest, AScenesRecordComesFromTheDeliveredContentOrElseTheBuiltInOne) {
  Analytics analytics(*this);
  publish_static_config(*this,
                        parse(R"({"web_ui_content":{"dialog_infos":[{"scene":"exit_confirm","message":"old"},
                                  {"scene":"exit_confirm","message":"delivered"},null,{"scene":"network_weak"}]}})"));
  const Spy loaded;
  // The published content counts only once it has been requested and has arrived, so the texts are
  // read after the settle.
  use<CloudAdapter>().request_cloud_static_config(loaded);
  settle();

  CloudTextWeb& texts = use<CloudTextWeb>();
  const Value delivered = texts.get_txt("exit_confirm");
  // The scene was delivered twice, and the later record wins. The null entry between the records
  // is passed over.
  EXPECT_EQ(delivered["message"], "delivered");
  delivered.set("message", "changed");
  // get_txt hands out a copy: the change made to the first answer does not reach the next reader.
  EXPECT_EQ(texts.get_txt("exit_confirm")["message"], "delivered");
  // The delivered entry holds nothing but its scene, so the built-in record is used in its place.
  EXPECT_EQ(texts.get_txt("network_weak")["message"], "当前网络较差，可能影响游戏体验");
  EXPECT_TRUE(texts.get_txt("no_such_scene").is_nil());
  // Both scenes without a usable delivered record fall back to the built-in content, the unknown
  // one included; only that one is then reported as not found as well.
  EXPECT_EQ(analytics.actions("web_content_ui_use_local_scene").size(), 2u);
  EXPECT_EQ(analytics.actions("web_content_ui_not_found_scene").size(), 1u);
}

TEST_F(CloudUiTest, EveryScenesButtonsAreThoseTheContentsAnswer) {
  // A built-in record exists for every scene, in both play modes, and tips carry their kind.
  const Value document = built_in_web_ui_content();
  for (const auto& [name, scene] : CloudTextWeb::SCENES) {
    for (const std::string_view list_name : {"dialog_infos", "dialog_infos_try_play"}) {
      bool found = false;
      // The search looks through the whole list, so a failure names the scene and the list in
      // which it is missing.
      for (const Value& entry : document[list_name].items()) found = found || entry["scene"] == scene;
      EXPECT_TRUE(found) << scene << " in " << list_name;
    }
  }
  for (const std::string_view scene : CloudTextWeb::TIPS_SCENES) {
    // Without the kind "tips" a record could not be told from a dialog's, since both have the same
    // form.
    EXPECT_EQ(use<CloudTextWeb>().get_tips(scene)["type"], "tips") << scene;
  }
}

// The screens' statistics: the Wi-Fi splash before any confirmation flag, the remaining-time value of the
// mobile forms from the aggregate state, and the page of an open-button press.
TEST_F(CloudUiTest, TheScreensStatisticsCarryTheirTypesAndPages) {
  game_.init();  // The quality log reports once the SDK is up.
  Analytics analytics(*this);
  CloudUiStat& stat = use<CloudUiStat>();
  // Sent before set_need_show_confirm was called: the Wi-Fi splash then has type "0", and "1"
  // after the flag is set.
  stat.stat_splash_show();
  stat.set_need_show_confirm(true);
  stat.stat_splash_show();
  stat.stat_splash_exit();
  // From here the device reports network 2, and the same two calls go to the mobile-network
  // statistics.
  host().service<DeviceService>().change_network(2);
  stat.stat_splash_show();
  stat.stat_splash_exit();
  stat.stat_open_button_click(CloudUiStat::PAGE_KEY::FLOAT_PANEL);
  const std::vector<Value> wifi = analytics.actions("mini_client_wifi_splash_frequency");
  ASSERT_EQ(wifi.size(), 2u);
  EXPECT_EQ(wifi[0]["type"], "0");
  EXPECT_EQ(wifi[1]["type"], "1");
  // The Wi-Fi refusal carries no type, while the mobile form below has one.
  EXPECT_EQ(analytics.action("mini_client_wifi_splash_refuse_button")["type"], Value());
  EXPECT_EQ(analytics.action("mini_client_mobilenet_splash_frequency")["type"], "0");
  EXPECT_EQ(analytics.action("mini_client_mobilenet_splash_refuse_button")["type"], "0");
  // The open-button press is an event of its own with its page under sub_params, so it is looked
  // up by event name and not among the actions.
  const Value clicked = analytics.event("sdk.open.button.click");
  EXPECT_EQ(clicked["sub_params"]["page"], "float_panel");
}

// The floater as the streaming host sees it on each system: nothing until allowed, then the panel page with
// its injections each time; a bubble tip ends by its own timer unless a tip of another text came meanwhile.
class CloudFloaterTest : public SdkTest {
 protected:
  // No cloud session is started, so the floater is tested while not connected.
  CloudFloaterTest() {
    package_micro_client(*this);
    use<CloudConfig>().init_config({});
  }
  std::vector<ChannelCall> calls(std::string_view code) { return cloud_channel(*this).calls(code); }
};
VUVODEZ_ON_EVERY_OS(CloudFloaterTest);

TEST_P(CloudFloaterTest, ShowsItsPanelOnceAllowedAndEachTipEndsByItsOwnTimer) {
  CloudFloater& floater = use<CloudFloater>();
  // Nothing has allowed the floater yet, so this request has to be dropped.
  floater.show_floater();
  EXPECT_FALSE(floater.mark_can_show_floater());  // Not connected: allowed, yet nothing shows.
  EXPECT_TRUE(calls("SYNC_SHOW_FLOATER").empty());
  floater.show_floater();
  // The second request is sent as well, and it is the one examined below: the injections must be
  // complete each time, not only at the first showing.
  floater.show_floater();
  const std::vector<ChannelCall> shown = calls("SYNC_SHOW_FLOATER");
  ASSERT_EQ(shown.size(), 2u);
  const std::string path = GetParam() == Os::kIos
                               ? concat(use<HostCalls>().sync_call("sysinfo_paths")["bundle_path"].text(),
                                        "/cloudgame.bundle/cloud_game/control.html")
                               : "/android_asset/demo/js/cloud_game/control.html";
  // The injection is keyed by the page's path: on iOS the full path, on the other systems the path
  // without its leading slash, "android_asset/demo/js/cloud_game/control.html". A key in another
  // form would not match the page.
  const std::string key = GetParam() == Os::kIos ? path : path.substr(1);
  const Value panel = shown[1].params;
  EXPECT_EQ(panel["panel_url"], "file://" + path);
  EXPECT_EQ(show(panel["injection"][key]), R"({"startupData":{"init_params":{}},"transparent":true})");
  EXPECT_EQ(panel["injection"].size(), 3u);
  EXPECT_EQ(show(panel["option"]),
            R"({"compactMode":true,"disable_backkey_press":true,"hide_close_btn":true,"use_cutout":true})");

  floater.show_download_with_mobile_net(3);
  wait(Seconds(1));
  // The second tip replaces the first after one second and lasts five, until second 6.
  floater.show_download_complete_coming(5);
  wait(Seconds(3));
  // This is second 4. The first tip's timer ran out at second 3, found another text on screen and
  // left it alone.
  EXPECT_TRUE(calls("SYNC_HIDE_FLOATER_TIPS").empty());
  wait(Seconds(2));
  // At second 6 the second tip's own timer hides it, which makes one hide for two tips.
  EXPECT_EQ(calls("SYNC_HIDE_FLOATER_TIPS").size(), 1u);
  const std::vector<ChannelCall> tips = calls("SYNC_SHOW_FLOATER_TIPS");
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(show(tips[0].params),
            R"({"floater_tips_color":"#FFFFFF","floater_tips_message":"请注意流量消耗"})");
  floater.show_try_play_time_coming();
  // The trial-time warning has its own colour, unlike the white of the data-use tip.
  EXPECT_EQ(calls("SYNC_SHOW_FLOATER_TIPS").back().params["floater_tips_color"], "#F45829");
}

}  // namespace
}  // namespace vuvodez::test
