/*
 * Checks how calls to the host are answered, timed out, refused or failed when the host lacks the
 * function. Android sends commands and the other systems call named functions, so many tests
 * define both forms and choose by os(). Callbacks run from tick(), which a test drives directly or
 * through settle() and wait(), and failures are delivered at a later tick as well. The last part
 * follows the same rule up into operations such as zip, the modal dialogs and the calendar.
 */
#include "vuvodez/platform/host_calls.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class HostCallsTest : public SdkTest {
 protected:
  HostCalls& calls() { return use<HostCalls>(); }

  // Calls a host operation that answers after the delay, and twice.
  void call_slow(Seconds delay, const Spy& reply, const Deadline& deadline) {
    const auto answer = [this, delay](Reply to) {
      // The host answers the same call twice, so that a test can show that its callback runs for
      // the first answer only.
      for (int i = 0; i < 2; ++i) host().after(delay, [to] { to.json(map({{"n", 1}}), "chunk"); });
    };
    host().async_command("SLOW", [answer](const Command&, Reply to) { answer(to); });
    host().async_function("slow", answer);
    os() == Os::kAndroid ? calls().async_command("SLOW", {}, reply, {}, deadline)
                         : calls().async_call_with_opts("slow", deadline, reply);
  }
};
VUVODEZ_ON_EVERY_OS(HostCallsTest);

TEST_P(HostCallsTest, EitherTheReplyOrTheTimeOutRunsAndOnlyOnce) {
  Spy quick, slow, timeout;
  // Both calls have a limit of 3s. The first is answered at 2s, so its time-out must not run; the
  // second would be answered at 4s, so the time-out runs and the late replies are dropped. The
  // shared timeout therefore counts 1.
  call_slow(2s, quick, {3s, timeout});
  call_slow(4s, slow, {3s, timeout});
  wait(10s);
  // iOS hands over the reply as raw text, while the other systems decode it first.
  EXPECT_EQ(show(quick.only()), os() == Os::kIos ? R"(["{\"n\":1}","chunk"])" : R"([{"n":1},"chunk"])");
  EXPECT_EQ(slow.count(), 0u);
  EXPECT_EQ(timeout.count(), 1u);
}

TEST_P(HostCallsTest, ATimeOutThatIsNoDurationSetsNoDeadline) {
  host().async_command("SLOW",
                       [this](const Command&, Reply to) { host().after(2s, [to] { to.json(map()); }); });
  host().async_function("slow", [this](Reply to) { host().after(2s, [to] { to.json(map()); }); });
  // An infinite, a negative and a huge number of seconds all count as no deadline: the reply at 2s
  // arrives within the 3s waited, and the time-out does not run.
  for (const Value& given : {Value(std::numeric_limits<double>::infinity()), Value(-1), Value(1e300)}) {
    SCOPED_TRACE(show(given));
    const Spy reply, timeout;
    const Value options = map({{"timeout", given}, {"timeout_cb", timeout}});
    os() == Os::kAndroid ? call("vuvodez", "async_call", {"SLOW", map(), {}, reply, options})
                         : call("vuvodez", "async_call_with_opts", {"slow", options, reply});
    wait(3s);
    EXPECT_EQ(reply.count(), 1u);
    EXPECT_EQ(timeout.count(), 0u);
  }
}

TEST_P(HostCallsTest, AFailingHandlerIsLoggedAndTheNextEventRuns) {
  use<Log>().open_log(true);
  Spy heard, timer;
  // One handler fails through fail() and the next throws a standard exception. Each must be caught
  // on its own, or GOOD and the timer behind them would not run.
  sdk().register_cb("BAD", [] { fail("broken"); });
  sdk().register_cb("WORSE", [] { throw std::runtime_error("worse"); });
  sdk().register_cb("GOOD", heard);
  // Lets start-up finish, so that the results of tick() below depend on the posted events and the
  // timer alone.
  settle();
  for (const char* event : {"UNKNOWN", "BAD", "WORSE", "GOOD"}) host().post(event, {1, {}, 3});
  use<Timer>().once(0s, timer);

  EXPECT_TRUE(calls().tick(true));
  EXPECT_FALSE(calls().tick());
  EXPECT_EQ(show(heard.only()), "[1,null,3]");
  EXPECT_EQ(timer.count(), 1u);
  EXPECT_EQ(logged("the handler of BAD failed: broken"), 1);
  EXPECT_EQ(logged("the handler of WORSE failed: worse"), 1);
  // The two ticks above have handled everything, the failed events included, so nothing is left to
  // report.
  EXPECT_FALSE(calls().tick(true));
}

TEST_P(HostCallsTest, KnowsTheHostsFeatures) {
  host().set_feature("extra", true);
  host().define("extra", [] {});
  EXPECT_TRUE(calls().is_support_function("extra"));
  EXPECT_TRUE(calls().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD));
  // The three queries leave one log line between them, so asking again for the same missing name
  // does not fill the log.
  for (const char* name : {"lacking", "lacking", ""}) EXPECT_FALSE(calls().is_support_function(name));
  EXPECT_EQ(logged("is_support_function failed"), 1);
}

TEST_P(HostCallsTest, ReplyIdsFollowEachOtherAndATimeOutTakesTheNext) {
  host().async_command("QUIET", [](const Command&, Reply) {});
  host().async_function("quiet", [](Reply) {});
  const auto send = [this](const Deadline& deadline) {
    return os() == Os::kAndroid ? calls().async_command(
                                      "QUIET", {}, [] {}, {}, deadline)
                                : calls().async_call_with_opts("quiet", deadline, [] {});
  };
  const int64_t first = send({});
  // With a first id of 10, this call gets 11 and its time-out takes 12, so the next call gets 13.
  EXPECT_EQ(send({3s, [] {}}), first + 1);
  EXPECT_EQ(send({}), first + 3);
  // A deadline without a callback takes no id: following the same numbers, this call gets 14 and
  // the next one 15.
  EXPECT_EQ(send({3s, {}}), first + 4);
  EXPECT_EQ(send({}), first + 5);
}

// A burst of calls pending at once, answered or timed out, leaves no room for them behind.
TEST_P(HostCallsTest, TheRoomOfABurstIsLetGoOnceItHasDrained) {
  constexpr int kBurst = 3000;
  host().async_command("QUIET", [](const Command&, Reply) {});
  host().async_function("quiet", [](Reply) {});
  int answered = 0;
  for (int i = 0; i < kBurst; ++i) {
    // Each round leaves a timer and an unanswered call with a time-out pending, and both add to
    // answered when they run: 3000 rounds make 6000 entries, which the table must have room for.
    use<Timer>().once(1s, [&answered] { ++answered; });
    const Deadline deadline{1s, [&answered] { ++answered; }};
    os() == Os::kAndroid ? calls().async_command(
                               "QUIET", {}, [] {}, {}, deadline)
                         : calls().async_call_with_opts("quiet", deadline, [] {});
  }
  EXPECT_GE(calls().reply_table_room(), size_t{2 * kBurst});
  wait(2s);
  EXPECT_EQ(answered, 2 * kBurst);
  // The table may keep some room for later calls, up to 1024, but not that of the whole burst.
  EXPECT_LE(calls().reply_table_room(), size_t{1024});
}

// Nothing that JSON cannot carry reaches the host: the call is logged as refused, and answered as failed.
TEST_P(HostCallsTest, ARecordThatJsonCannotCarryIsRefusedBeforeTheHost) {
  use<Log>().open_log(true);
  int reached = 0;
  // The handlers cover the asynchronous and synchronous forms under both the command and the
  // function name, so a call that gets through on any system shows up in reached.
  host().async_command("ECHO", [&reached](const Command&, Reply to) { ++reached, to.json(map()); });
  host().sync_command("ECHO", [&reached](const Command&) { return ++reached, Value("{}"); });
  host().invoke_command("ECHO", [&reached](const Command&) { return ++reached, Value("{}"); });
  host().async_function("echo", [&reached](Reply to, const Value&) { ++reached, to.values({"{}"}); });
  host().sync_function("echo", [&reached](const Value&) { return ++reached, Value("{}"); });
  const Value cycle = map();
  // The map contains itself, so writing it out without a check for cycles would never end.
  cycle.set("self", cycle);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Value& odd : {Value(Callback([] {})), Value(nan), cycle}) {
    // The odd value sits in a list inside the record, where a look at the top-level fields alone
    // would miss it.
    const Value record = map({{"type", "KIND"}, {"a", list({odd})}});
    const Spy answer;
    if (os() == Os::kAndroid) {
      // A refused call must also give up its deadline: the 5s waited below go past these 3s, and a
      // time-out that still ran would fail the test.
      calls().async_command("ECHO", record, answer, {}, {3s, [] { ADD_FAILURE() << "timed out"; }});
      EXPECT_TRUE(calls().sync_command("ECHO", record).is_nil());
      EXPECT_TRUE(calls().invoke("ECHO", record).is_nil());
    } else {
      calls().async_call("echo", answer, JsonRecord{record});
      EXPECT_TRUE(calls().sync_call("echo", JsonRecord{record}).is_nil());
    }
    EXPECT_EQ(answer.count(), 0u);
    wait(5s);
    // A refused call is answered in the form of a failed one: no values on iOS, two nulls
    // elsewhere.
    EXPECT_EQ(show(answer.only()), os() == Os::kIos ? "[]" : "[null,null]");
  }
  cycle.clear();
  EXPECT_EQ(reached, 0);
  // Three odd values through three kinds of call make 9 lines on Android; elsewhere there are two
  // kinds, which makes 6. Android's line also names the record's type, here KIND.
  EXPECT_EQ(logged(os() == Os::kAndroid ? "ECHO KIND refused: JSON cannot carry its parameters"
                                        : "echo refused: JSON cannot carry its parameters"),
            os() == Os::kAndroid ? 9 : 6);
  // JSON can carry both of these, but neither is a record, so they are refused with a message of
  // their own, once for each value.
  for (const Value& odd : {Value("text"), Value(5)}) {
    EXPECT_TRUE((os() == Os::kAndroid ? calls().sync_command("ECHO", odd)
                                      : calls().sync_call("echo", JsonRecord{odd}))
                    .is_nil());
  }
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(logged("refused: its parameters are no record"), 2);
  // A proper record gets through, which shows that reached stayed at 0 because of the refusals and
  // not because of an unreachable handler.
  calls().sync_call("echo", JsonRecord{map({{"a", 1}})});
  EXPECT_EQ(reached, 1);
}

class IosHostCallsTest : public SdkTestOn<Os::kIos> {
 protected:
  HostCalls& calls() { return use<HostCalls>(); }
};

// An older host that lacks the function: Android's generic call, or the named one.
// A game that pumps events from inside a listener: the inner tick answers what waits, the outer one answers
// nothing again, and what the handler asks after the inner tick waits for the next one.
TEST_P(HostCallsTest, AHandlerThatTicksAgainAnswersEachWaitingCallOnce) {
  const Spy first, second, queued_inside;
  // The Spy is captured by value, yet the test reads its count outside: copies of a Spy share what
  // they have heard.
  sdk().register_cb("PUMP", [this, queued_inside] {
    calls().tick();
    calls().at_next_tick(queued_inside);
  });
  settle();
  calls().at_next_tick(first);
  calls().answer_later(second, {true});
  host().post("PUMP", {});

  calls().tick();
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(show(second.only()), "[true]");
  EXPECT_EQ(queued_inside.count(), 0u);
  calls().tick();
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(queued_inside.count(), 1u);
}

class MissingHostFunctionTest : public SdkTest {
 protected:
  HostCalls& calls() { return use<HostCalls>(); }
  // The name expected in the log. Android loses the generic call itself, so that name is logged
  // and not the command's.
  std::string_view missing() const { return os() == Os::kAndroid ? "async_call" : "absent_function"; }
  void call(const Spy& reply, const Deadline& deadline = {}) {
    os() == Os::kAndroid ? calls().async_command("ABSENT", map({{"a", 1}}), reply, {}, deadline)
                         : calls().async_call_with_opts("absent_function", deadline, reply, {"a"});
  }
};
VUVODEZ_ON_EVERY_OS(MissingHostFunctionTest);

TEST_P(MissingHostFunctionTest, IsLoggedAndAnsweredWithNothingAtTheNextTickUnlessItsTimeOutAnswers) {
  // Starts the SDK while the host is still complete; the function is removed only afterwards.
  sdk();
  host().remove("async_call");
  const Spy reply, late, timeout;
  call(reply);
  // With a deadline, the call is not answered at the next tick like the one above but left to its
  // time-out at 2s, so late stays silent and timeout runs once.
  call(late, {2s, timeout});
  EXPECT_EQ(reply.count(), 0u);
  calls().tick();
  EXPECT_EQ(show(reply.only()), os() == Os::kIos ? "[]" : "[null,null]");
  if (os() == Os::kAndroid) return;  // Without its generic call the host has no timers either.
  wait(5s);
  EXPECT_EQ(reply.count(), 1u);
  EXPECT_EQ(late.count(), 0u);
  EXPECT_EQ(timeout.count(), 1u);
  // One line for each of the two calls: a missing function is logged every time it is asked for
  // here.
  EXPECT_EQ(logged(concat(missing(), " 该函数不存在！！！！！")), 2);
  EXPECT_TRUE(calls().sync_call("absent_function").is_nil());
}

// Android's generic call also sets its timers, so a time-out there can never answer.
TEST_P(MissingHostFunctionTest, WithoutTimersACallWithATimeOutIsAnsweredAtTheNextTick) {
  sdk();
  host().remove("async_call");
  host().remove("timer_once");
  const Spy reply, timeout;
  // A time-out would normally give the answer, but without timers it cannot run. The reply must
  // answer instead, or the caller would hear nothing.
  call(reply, {2s, timeout});
  calls().tick();
  EXPECT_EQ(show(reply.only()), os() == Os::kIos ? "[]" : "[null,null]");
  wait(5s);
  EXPECT_EQ(reply.count(), 1u);
  EXPECT_EQ(timeout.count(), 0u);
}

// The operations above the host calls take their failure paths when the function is missing.
TEST_P(MissingHostFunctionTest, OperationsOnTheCallsAnswerTheirFailureAtALaterTick) {
  const bool android = os() == Os::kAndroid;
  const struct {
    const char* function;  // Of iOS and Windows; Android lacks its generic call.
    std::function<void(const Spy&)> operation;
    const char* answer;
    // False for zip, because on Windows it answers with a refusal of its own, which
    // LackingOperationTest checks.
    bool on_windows = true;
  } cases[] = {
      {"modal_open", [&](const Spy& cb) { use<Modal>().confirm("title", "message", cb); }, "[false]"},
      {"batch_md5", [&](const Spy& cb) { use<FileSystem>().process_batch_md5(list({"a.txt"}), cb); },
       "[false,null,null,{},null]"},
      {"zip_file", [&](const Spy& cb) { use<FileSystem>().zip("logs", "a.zip", "out", cb); },
       R"([false,-1,""])",
       /*on_windows=*/false},
  };
  for (const auto& c : cases) {
    if (os() == Os::kWindows && !c.on_windows) continue;
    SCOPED_TRACE(c.function);
    host().remove(android ? "async_call" : c.function);
    const Spy answer;
    c.operation(answer);
    EXPECT_EQ(answer.count(), 0u);
    calls().tick();
    EXPECT_EQ(show(answer.only()), c.answer);
  }
}

// Answering a timer at the next tick would make every delay and time-out none.
TEST_P(MissingHostFunctionTest, AHostWithoutTimersNeverFiresOne) {
  sdk();
  const std::string_view timers = os() == Os::kAndroid ? "async_call" : "timer_once";
  host().remove(timers);
  const Spy fired;
  use<Timer>().once(1s, fired);
  wait(5s);
  EXPECT_EQ(fired.count(), 0u);
  EXPECT_EQ(logged(concat(timers, " 该函数不存在！！！！！")), 1);
}

// What waits for the next tick alone needs no timer.
TEST_P(MissingHostFunctionTest, AHostWithoutTimersStillRunsWhatWaitsForNoTimeAtTheNextTick) {
  sdk();
  host().remove(os() == Os::kAndroid ? "async_call" : "timer_once");
  const Spy now, later;
  use<Timer>().once(0s, now);
  use<Timer>().once(1s, later);
  EXPECT_EQ(now.count(), 0u);
  calls().tick();
  EXPECT_EQ(show(now.only()), "[]");
  // Goes well past the 1s timer: that one is lost, and the one for the next tick does not run a
  // second time.
  wait(5s);
  EXPECT_EQ(now.count(), 1u);
  EXPECT_EQ(later.count(), 0u);
}

TEST_F(IosHostCallsTest, AnOlderHostRunsTheHandlerItself) {
  sdk();
  int queued = 2;
  host().remove("tick_nopcall");
  // Stands for a host that runs the handler itself: 1 says that an event was handled and no value
  // says that none was waiting, so the SDK has no handler left to call.
  host().define("tick", [&queued]() -> Values {
    if (queued == 0) return {};
    --queued;
    return {1};
  });
  // This takes one event, bringing queued from 2 to 1, and returns true; the plain tick() then
  // takes the last one and returns false, with the queue empty.
  EXPECT_TRUE(calls().tick(true));
  EXPECT_EQ(queued, 1);
  EXPECT_FALSE(calls().tick());
  EXPECT_EQ(queued, 0);
}

// What a game hears from an operation that its OS does not have: the operation's own failure, at a later
// tick, where it would otherwise wait for ever.
class LackingOperationTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(LackingOperationTest);

TEST_P(LackingOperationTest, AnswersItsFailureAtALaterTick) {
  using enum Os;
  // Holds an event with a title, so that the answer concerns the missing calendar and not a
  // missing record.
  const Value calendar_record = parse(R"({"event_info":{"title":"Raid"}})");
  const struct {
    // The systems on which the operation is missing; the loop skips a row on the others, where the
    // operation exists.
    std::vector<Os> lacking;
    const char* module;
    const char* path;
    Values args;  // The callback follows them.
    std::string answer;
  } cases[] = {
      {{kWindows},
       "vuvodez",
       "File.zip",
       {"/logs/a.log", "a.log", "/logs/a.log.zip"},
       R"([false,-1,"zip is not supported on this OS"])"},
      {{kWindows},
       "vuvodez_log_file",
       "compress_log_file",
       {"/logs/a.log", "a.log", 1},
       R"([false,-1,"compress_log_file fail, index:1"])"},
      {{kWindows},
       "vuvodez_log_file",
       "upload_files_today",
       {},
       R"([true,{"finish_count":0,"suc_count":0}])"},
      {{kWindows}, "vuvodez_log_file", "upload_all_logs", {}, R"([true,{"finish_count":0,"suc_count":0}])"},
      {{kWindows},
       "vendors.zuvoze",
       "async_call",
       {"LBS", "ASYNC_GET_LOCATION", map(), Value()},
       R"([false,-1,{"msg":"ASYNC_GET_LOCATION is not supported on Windows"},""])"},
      {{kWindows},
       "vendors.push",
       "add_alias",
       {"7001"},
       R"([false,-1,{"msg":"ASYNC_ADD_ALIAS is not supported on Windows"},""])"},
      {{kWindows}, "vendors.appsflyer", "gen_invite_link", {map()}, "[false]"},
      {{kWindows}, "odr.demand_res_manager", "check_res_available", {list({"maps"})}, "[false]"},
      {{kWindows},
       "odr.demand_res_manager",
       "access_res",
       {"maps"},
       R"([false,{"code":-1,"msg":{"msg":"ASYNC_ODR_ACCESS_TAG is not supported on Windows"}}])"},
      {{kWindows},
       "vendors.apm",
       "ping",
       {list({"a.example.com"})},
       R"([false,"-1","network_ping is not supported"])"},
      {{kWindows},
       "vendors.apm",
       "traceroute",
       {list({"a.example.com"})},
       R"([false,"-1","network_traceroute is not supported"])"},
      {{kIos, kWindows}, "vuvodez", "Sysinfo.battery_ext", {list({"temperature"})}, "[{}]"},
      {{kWindows}, "vuvodez", "Sysinfo.battery_v2", {}, "[{}]"},
      {{kWindows}, "vuvodez", "Sysinfo.get_audio_mute_info", {}, R"([false,-1,"not support"])"},
      {{kAndroid, kIos}, "vuvodez", "Sysinfo.launch_time_async", {}, R"([{"succ":false}])"},
      {{kAndroid, kIos}, "vuvodez", "Sysinfo.run_time_async", {}, R"([{"succ":false}])"},
      {{kIos, kWindows},
       "vuvodez_calendar",
       "add_event",
       {calendar_record},
       show(Values{false, CALENDAR_ERROR_CODES::CODE_NOT_SUPPORT, "not support calendar"})},
      {{kIos, kWindows},
       "vuvodez",
       "Calendar.query_event",
       {map()},
       show(Values{false, CALENDAR_ERROR_CODES::CODE_NOT_SUPPORT, "not support calendar"})},
      {{kAndroid, kIos}, "vuvodez", "HTTP.add_cert_pin", {"*.example.com", "pin", "key"}, "[false]"},
      {{kWindows}, "vuvodez", "File.release_bundle_res", {"res", "out"}, R"([false,"not support"])"},
  };
  // A host that says it has a calendar, though the binding of this OS has none.
  if (os() == kIos)
    host().sync_function(NATIVE_SUPPORT_FUNCTION_NAMES::ADD_CARLENDAR_EVENT, [] { return true; });
  host().set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::ADD_CARLENDAR_EVENT, true);
  for (const auto& c : cases) {
    if (std::find(c.lacking.begin(), c.lacking.end(), os()) == c.lacking.end()) continue;
    SCOPED_TRACE(concat(c.module, ".", c.path));
    const Spy answer;
    // The table is constant, so the callback is added to a copy of its arguments.
    Values args = c.args;
    args.push(answer);
    call(c.module, c.path, args);
    // An answer given inside the call would run the game's callback before the call had returned,
    // so nothing may be heard yet.
    EXPECT_EQ(answer.count(), 0u);
    settle();
    EXPECT_EQ(show(answer.only()), c.answer);
  }
}

class AndroidHostCallsTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(AndroidHostCallsTest, AReplyThatDoesNotDecodeArrivesAsNothingWithItsChunk) {
  host().async_command("GARBLED", [](const Command&, Reply reply) { reply.values({"{not json", "chunk"}); });
  const Spy reply;
  use<HostCalls>().async_command("GARBLED", {}, reply);
  settle();
  EXPECT_EQ(show(reply.only()), R"([null,"chunk"])");
  host().sync_command("SILENT", [](const Command&) { return Value(); });
  EXPECT_TRUE(use<HostCalls>().sync_command("SILENT").is_nil());
}

// Reading one field of an answer gives what the decoded answer holds under it, for any answer.
TEST_F(AndroidHostCallsTest, OneFieldOfAnAnswerIsWhatTheWholeAnswerHoldsUnderIt) {
  // The shortcut that reads one field must agree with a full decode even for odd answers. In the
  // first, "wifi" must be found and not the nested 2; in the second, the same one of "a" and "b"
  // must be chosen; the others have no such field, are no record or do not decode.
  for (const Value& answer :
       {Value(R"({"name":"wifi","other":[1,{"name":2}]})"), Value(R"({"name":"a","name":"b"})"),
        Value(R"({"other":1})"), Value(R"(["name"])"), Value(R"("name")"), Value("{not json"), Value(""),
        Value(), Value(7)}) {
    host().sync_command("ANSWER", [answer](const Command&) { return answer; });
    EXPECT_EQ(show(use<HostCalls>().sync_command_field("ANSWER", "name")),
              show(use<HostCalls>().sync_command("ANSWER")["name"]))
        << show(answer);
  }
}

}  // namespace
}  // namespace vuvodez::test
