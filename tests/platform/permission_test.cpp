/*
 * Tests how the SDK explains, requests and detects permissions on Android and iOS, and how
 * calendar operations depend on them. A test first sets statuses and prompt answers on the host's
 * services, then starts a flow, presses dialog buttons and reads the result from a Spy. On Android
 * the explaining dialog comes before the system's prompts; on iOS the prompts come first and a
 * dialog follows a refusal. The simulated screen and host keep their history for a whole test, so
 * later checks also count earlier dialogs, prompts and calls.
 */
#include "vuvodez/platform/permission.h"

#include "sandbox/host/device_service.h"
#include "sandbox/host/dialog_service.h"
#include "sandbox/host/permission_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

using namespace CALENDAR_ERROR_CODES;
using Names = std::vector<std::string>;

template <Os kOs>
class PermissionTest : public SdkTestOn<kOs> {
 protected:
  // The base class depends on kOs, so its members are found only through this->, and its member
  // templates need the template keyword.
  Permission& permission() { return this->template use<Permission>(); }
  PermissionService& system() { return this->host().template service<PermissionService>(); }
  DialogService& screen() { return this->host().template service<DialogService>(); }

  // The Spy returned may still be without a call: while a dialog is open, the answer comes only
  // after press(). Copies of a Spy share one record, so the returned one sees that later call.
  Spy request(std::string_view purposes) {
    const Spy answer;
    permission().check_permission_v3(map({{"permissions", parse(purposes)}}), answer);
    this->settle();
    return answer;
  }
  void press(int button) {
    screen().press(button);
    this->settle();
  }
};

using AndroidPermissionTest = PermissionTest<Os::kAndroid>;
using IosPermissionTest = PermissionTest<Os::kIos>;

TEST_F(AndroidPermissionTest, ExplainsAndThenAsksOneAtATime) {
  system().set_status("held", PermissionService::kHeld);
  // A status the SDK has no meaning for counts as not held, so this permission is explained and
  // asked for like a new one.
  system().set_status("odd", 7);
  const Spy answer =
      request(R"({"camera":["Camera","To scan"],"held":["Held","Unused"],"odd":["Odd","To test"]})");
  // The held permission is left out of the title and the numbering, so its purpose is not shown.
  EXPECT_TRUE(includes(screen().dialogs().at(0).option,
                       R"({"title":"Camera、Odd","message":"1. To scan\n2. To test\n","style":"orvani"})"));

  // Holding the reply to the first prompt shows the order: only camera has been asked for, and the
  // prompt for odd waits until that reply is released.
  host().hold_replies("CHECK_PERMISSION_V2");
  system().refuse_prompts();
  press(-1);
  EXPECT_EQ(system().prompts(), Names{"camera"});
  // The camera prompt was already refused, so this changes only the prompts to come: odd is
  // granted, and the whole request still answers false because of camera.
  system().refuse_prompts(false);
  host().release_replies("CHECK_PERMISSION_V2");
  settle();
  EXPECT_EQ(system().prompts(), (Names{"camera", "odd"}));
  EXPECT_EQ(show(answer.only()), "[false]");

  // Both are held by now, and a request for nothing also counts as granted. Purposes that are not
  // a map raise an error instead.
  EXPECT_EQ(show(request(R"({"held":{},"odd":{}})").only()), "[true]");
  EXPECT_EQ(show(request("{}").only()), "[true]");
  for (const char* no_map : {R"("camera")", R"(["camera"])"})
    EXPECT_NE(error_of([&] { request(no_map); }), "") << no_map;
}

TEST_F(AndroidPermissionTest, TheUsageDialogFillsInOnlyWhatIsMissing) {
  const Spy refused;
  // Without permissions there is nothing to explain: the callback gets -1 and no dialog opens, as
  // the count of one below shows.
  permission().show_usage_dialog(parse(R"({"title":"Mine"})"), refused);
  EXPECT_EQ(show(refused.only()), "[-1]");

  permission().show_usage_dialog(
      parse(R"({"title":"Mine","style":"plain","permissions":["android.permission.CAMERA"]})"), {});
  ASSERT_EQ(screen().dialogs().size(), 1u);
  // The given title stays and the missing message and buttons are filled in, but the style sent is
  // orvani even though the caller gave plain.
  EXPECT_EQ(show(screen().dialogs()[0].option),
            R"({"buttons":["确定"],"message":"Scan to log in\n","permissions":["android.permission.CAMERA"],)"
            R"("style":"orvani","title":"Mine"})");
}

TEST_F(AndroidPermissionTest, PointsToTheSettingsForWhatIsRefusedForGood) {
  system().set_status("camera", PermissionService::kRefusedForGood);
  // Button 0 declines and button 1 opens the settings; the second value of the answer tells which
  // it was. The permission named other is not prompted for either way, since one refused for good
  // already decides the request.
  for (const int button : {0, 1}) {
    const Spy answer = request(R"({"camera":["Camera","To scan"],"other":{}})");
    EXPECT_TRUE(screen().dialogs().back().option["message"].text().ends_with("\n\nTo scan\n"));
    press(button);
    EXPECT_EQ(show(answer.only()), button == 1 ? "[false,true]" : "[false,false]");
  }
  // The two rounds make one call, from button 1, and it lists only the permission that is refused
  // for good.
  ASSERT_EQ(host().calls("OPEN_PERMISSION_SETTING").size(), 1u);
  EXPECT_EQ(show(host().calls("OPEN_PERMISSION_SETTING")[0][0]),
            R"({"forbidden_list":{"camera":["Camera","To scan"]}})");
  EXPECT_TRUE(system().prompts().empty());
}

TEST_F(AndroidPermissionTest, AnOlderHostMayAlwaysNotifyAndHasOneSettingsPage) {
  host().set_feature("notification_permission", false);
  host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::OPEN_COMMON_SETTING, false);
  // Without the notification feature the answer is true, and the host is not even asked for the
  // status.
  EXPECT_EQ(show(request(R"({"notification":{}})").only()), "[true]");
  EXPECT_TRUE(host().calls("DETECT_PERMISSION").empty());
  permission().openApplicationSetting();
  EXPECT_EQ(host().calls("OPEN_PERMISSION_SETTING").size(), 1u);
}

TEST_F(AndroidPermissionTest, TheOlderRequestCallsOneOfTwoFunctions) {
  const Spy granted, denied;
  const Value handlers = map({{"onGrant", granted}, {"onDeny", denied}});
  permission().checkPermission(parse(R"({"permissions":["a"]})"), handlers);
  settle();
  // The counts are unsigned, so a denial in place of a grant would wrap round to a huge number and
  // fail too.
  EXPECT_EQ(granted.count() - denied.count(), 1u);
  system().refuse_prompts();
  permission().checkPermission(parse(R"({"permissions":["a","b"]})"), handlers);
  settle();
  // Refusing a request for two permissions still calls onDeny just once.
  EXPECT_TRUE(granted.count() == 1 && denied.count() == 1);
}

TEST_F(AndroidPermissionTest, AReplyThatDoesNotDecodeIsOneRefusal) {
  const auto rubbish = [](const Command&, Reply reply) { reply.values({"rubbish", ""}); };
  // Every step of the flow, from detection through the dialog to the prompt, gets a reply that
  // cannot be decoded. The flow must still end, with one false.
  for (const char* code : {"DETECT_PERMISSION", "MODAL_OPEN", "CHECK_PERMISSION_V2"})
    host().async_command(code, rubbish);
  EXPECT_EQ(show(request(R"({"camera":{}})").only()), "[false]");
}

TEST_F(IosPermissionTest, CallsForTheSamePermissionsShareOneFlow) {
  system().refuse_prompts();
  const Spy first = request(R"({"NSCameraUsageDescription":["Camera","To scan"],"photo":{}})");
  // The second call names the same permissions in another order and letter case, without purposes.
  // It joins the running flow: each permission is prompted for once, and both callers get the
  // answer.
  const Spy second = request(R"({"PHOTO":{},"nscamerausagedescription":{}})");
  EXPECT_EQ(system().prompts(), (Names{"camera", "photo"}));
  // The dialog that points to the settings waits a little after the refusal: it is not open after
  // 700 ms, and both answers are in by 750 ms.
  wait(700ms);
  EXPECT_FALSE(screen().is_open());
  wait(50ms);
  EXPECT_EQ(show(first.only()), "[false]");
  EXPECT_EQ(show(second.only()), "[false]");

  // The title comes from the words of the first call.
  EXPECT_EQ(screen().dialogs().at(0).title, "Camera");
  press(1);
  EXPECT_EQ(host().service<DeviceService>().opened_urls(), Names{"app-settings:"});
}

TEST_F(IosPermissionTest, ARetryFromAFailingCallbackAsksAgain) {
  const Value options = parse(R"({"permissions":{"camera":{}}})");
  const Spy retried;
  system().refuse_prompts();
  // The retry starts inside the callback of the refused flow. That flow must be over before its
  // callbacks run, or the retry would join it and get its refusal. The error thrown afterwards is
  // logged and does not stop the retry.
  permission().check_permission_v3(options, [&] {
    system().refuse_prompts(false);
    permission().check_permission_v3(options, retried);
    fail("the game's own slip");
  });
  use<Log>().open_log(true);
  wait(1s);
  EXPECT_EQ(logged("the game's own slip"), 1);
  EXPECT_EQ(show(retried.only()), "[true]");
}

// Detecting the camera reads its status without disturbing the user, while detecting notifications
// prompts, and so the status is 1 afterwards.
TEST_F(IosPermissionTest, DetectsWithoutAPromptExceptForNotifications) {
  const Spy camera, notification;
  permission().detect_permission("NSCameraUsageDescription", camera);
  permission().detect_permission("notification", notification);
  settle();
  EXPECT_EQ(show(camera.only()), R"([false,{"status":0}])");
  EXPECT_EQ(show(notification.only()), R"([true,{"status":1}])");
  EXPECT_EQ(system().prompts(), Names{"notification"});
}

// A reply without a record calls nothing; a host that lacks the function still answers.
TEST_F(IosPermissionTest, AHostWithoutDetectionAnswersThatNothingIsHeld) {
  const Spy unread, missing;
  host().async_function("detect_permission", [](Reply reply, std::string_view) { reply.values(); });
  permission().detect_permission("NSCameraUsageDescription", unread);
  settle();
  host().remove("detect_permission");
  permission().detect_permission("NSCameraUsageDescription", missing);
  // The fallback answer also comes at a later tick, so a caller never sees its callback run inside
  // the call.
  EXPECT_EQ(missing.count(), 0u);
  settle();
  EXPECT_EQ(unread.count(), 0u);
  EXPECT_EQ(show(missing.only()), "[false,{}]");
}

TEST_F(IosPermissionTest, HasNoCalendar) {
  const Spy answer;
  call("vuvodez_calendar", "add_event", {parse(R"({"event_info":{"title":"Raid"}})"), answer});
  EXPECT_EQ(answer.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(answer.only()), show(Values{false, CODE_NOT_SUPPORT, "not support calendar"}));
}

class CalendarTest : public AndroidPermissionTest {
 protected:
  static Value event(std::string_view title) { return map({{"title", title}, {"start_time_mills", 1000}}); }
  static Value record(std::string_view title) { return map({{"event_info", event(title)}}); }

  // The callback goes in as the last argument. As with request(), the answer may still be open on
  // return if a dialog is waiting.
  Spy start(std::string_view operation, Values args) {
    const Spy answer;
    args.push(answer);
    call("vuvodez_calendar", operation, args);
    settle();
    return answer;
  }
};

TEST_F(CalendarTest, OperationsShareOnePermissionFlow) {
  // Both calls wait on the same dialog. One press answers it for both, and the two prompts are
  // those of a single flow, not of two.
  const Spy raid = start("add_event", {record("Raid")}), fair = start("add_event", {record("Fair")});
  press(0);
  EXPECT_TRUE(raid.only()[0].is_true() && fair.only()[0].is_true());
  EXPECT_EQ(screen().dialogs().size(), 1u);
  EXPECT_EQ(system().prompts().size(), 2u);
  // The event was added without a reminder, so the query shows the default one: an alert at 0
  // minutes.
  EXPECT_EQ(show(start("query_event", {event("Fair")}).only()[1]["reminder_info"]),
            R"({"method_name":"alert","minutes":0})");

  // The update renames Raid to Siege and the delete removes Fair, so of the three titles only
  // Siege is left.
  start("update_event", {event("Raid"), record("Siege")});
  start("delete_event", {event("Fair")});
  for (const std::string_view title : {"Raid", "Fair", "Siege"}) {
    EXPECT_EQ(start("is_event_exists", {event(title)}).only()[0], title == "Siege") << title;
  }
}

TEST_F(CalendarTest, AfterARefusalOnlyWritesTryTheHostAndNoneOnceTheSettingsAreOpen) {
  system().set_status("android.permission.WRITE_CALENDAR", PermissionService::kRefusedForGood);
  screen().always_press(1);
  // Button 1 sends the user to the settings, so the operation ends with its own code and the host
  // is not asked to add the event.
  EXPECT_EQ(start("add_event", {record("Raid")}).only()[1], CODE_PERMISSION_REJECT_OPEN_SETTINGS);
  EXPECT_TRUE(host().calls("CALENDAR_ADD_EVENT").empty());

  screen().always_press(0);
  // After button 0 the operations end differently: add_event gives -1 with a message, delete_event
  // its own rejection code, and query_event_id still answers true first.
  EXPECT_EQ(show(start("add_event", {record("Raid")}).only()), R"([false,-1,"permission denied"])");
  EXPECT_EQ(start("delete_event", {event("Raid")}).only()[1], CODE_CALENDAR_PERMISSION_REJECT);
  EXPECT_EQ(start("query_event_id", {event("Raid")}).only()[0], true);
}

TEST_F(CalendarTest, RefusesBadArgumentsAndAHostWithoutACalendar) {
  host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::ADD_CARLENDAR_EVENT, false);
  // Arguments are checked before support: a bad event is reported as such even on this host, and
  // only a well-formed query gets CODE_NOT_SUPPORT. No permission dialog opens in either case.
  EXPECT_EQ(start("add_event", {"text"}).only()[2], "params or event is nil");
  EXPECT_EQ(start("update_event", {event("Raid"), map()}).only()[2], "new calendar info is nil");
  EXPECT_EQ(start("query_event", {map()}).only()[1], CODE_EVENT_PARAM_INVALID);
  const Spy unsupported;
  call("vuvodez_calendar", "query_event", {event("Raid"), unsupported});
  EXPECT_EQ(unsupported.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(unsupported.only()[1], CODE_NOT_SUPPORT);
  EXPECT_EQ(show(start("is_event_exists", {Value()}).only()), "[false]");
  EXPECT_TRUE(screen().dialogs().empty());
}

}  // namespace
}  // namespace vuvodez::test
