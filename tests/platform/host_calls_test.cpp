#include "vuvodez/platform/host_calls.h"

#include "tests/support/fixture.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

class HostCallsTest : public SdkTest {
 protected:
  HostCalls& calls() { return use<HostCalls>(); }

  // Calls a host operation that answers after the delay, and twice.
  void call_slow(Seconds delay, const Spy& reply, const Deadline& deadline) {
    const auto answer = [this, delay](Reply to) {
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
  call_slow(2s, quick, {3s, timeout});
  call_slow(4s, slow, {3s, timeout});
  wait(10s);
  EXPECT_EQ(show(quick.only()), os() == Os::kIos ? R"(["{\"n\":1}","chunk"])" : R"([{"n":1},"chunk"])");
  EXPECT_EQ(slow.count(), 0u);
  EXPECT_EQ(timeout.count(), 1u);
}

TEST_P(HostCallsTest, AFailingHandlerLeavesTickAndTheRestStaysQueued) {
  Spy heard, timer;
  sdk().register_cb("BAD", [] { fail("broken"); });
  sdk().register_cb("GOOD", heard);
  settle();
  for (const char* event : {"UNKNOWN", "BAD", "GOOD"}) host().post(event, {1, {}, 3});
  use<Timer>().once(0s, timer);

  EXPECT_TRUE(calls().tick(true));
  EXPECT_EQ(error_of([this] { calls().tick(); }), "broken");
  EXPECT_EQ(heard.count() + timer.count(), 0u);
  EXPECT_FALSE(calls().tick());
  EXPECT_EQ(show(heard.only()), "[1,null,3]");
  EXPECT_EQ(timer.count(), 1u);
  EXPECT_FALSE(calls().tick(true));
}

TEST_P(HostCallsTest, KnowsTheHostsFeatures) {
  host().set_feature("extra", true);
  host().define("extra", [] {});
  EXPECT_TRUE(calls().is_support_function("extra"));
  EXPECT_TRUE(calls().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD));
  for (const char* name : {"lacking", "lacking", ""}) EXPECT_FALSE(calls().is_support_function(name));
  EXPECT_EQ(logged("is_support_function failed"), 1);
}

}  // namespace
}  // namespace vuvodez::test
