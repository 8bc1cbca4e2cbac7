/*
 * Checks crash records from the script entry point and from CrashTrace itself, up to what the
 * collector receives. Each outcome, success or failure, must reach the callback after the call has
 * returned, so the helper looks at the spy once before settling and once after.
 */
#include "vuvodez/log/crash_trace.h"

#include "sandbox/backend/analytics_services.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::test {
namespace {

class CrashTraceTest : public SdkTest {
 protected:
  std::string create(const Value& data) {
    const Spy done;
    use<CrashTrace>().create("id", "native", data, done);
    EXPECT_EQ(done.count(), 0u) << "never inside the call";
    settle();
    return show(done.only());
  }

  // A reference, so records that arrive later in a test are seen through it.
  const std::vector<Value>& records = backend().service<CrashCollector>().records();
};
VUVODEZ_ON_EVERY_OS(CrashTraceTest);

TEST_P(CrashTraceTest, ARecordNamesTheRoleButNotItsToken) {
  use<Init>().config("P1");
  use<Session>().PLAYER_INFO.set(map({{"player_id", "7"}, {"player_token", "hush"}}));
  for (const char* message : {"boom", "boom", "bang"})
    call("vuvodez_trace", "sdk_create", {message, "script"});
  settle();

  ASSERT_EQ(backend().requests("/dl/p1/create").size(), 3u);
  EXPECT_TRUE(includes(records.at(0), R"({"type":"script","player_info":{"player_id":"7"},"env_info":{}})"));
  EXPECT_TRUE(records[0]["msg"].text().starts_with("boom\n"));
  EXPECT_FALSE(contains_text(show(records[0]), "hush"));
  // Equal messages share an id and a different message gets another one.
  EXPECT_EQ(records[0]["crashid"], records.at(1)["crashid"]);
  EXPECT_NE(records[0]["crashid"], records.at(2)["crashid"]);
  // The token is left out of the record without being removed from the session's own player data.
  EXPECT_EQ(use<Session>().PLAYER_INFO.get("player_token"), "hush");
}

TEST_P(CrashTraceTest, TheCallbackHearsEveryOutcome) {
  EXPECT_EQ(create(map()), R"([false,-1,"product is not configured"])");
  use<Init>().config("P1");
  EXPECT_EQ(create(map({{"type", "mine"}})), "[true]");
  // A type inside the data wins over the "native" argument.
  EXPECT_EQ(show(records.at(0)), R"({"crashid":"id","type":"mine"})");
  EXPECT_EQ(create(map({{"cb", Spy()}})), R"([false,-1,"data cannot be encoded"])");
  backend().script("/create", Response::json(map({{"message", "full"}}), 429));
  EXPECT_EQ(create(map()), R"([false,429,"full"])");
  // Data that is nil raises an error in the caller instead of answering through the callback.
  EXPECT_EQ(error_of([this] { create({}); }), "data should be a table");
}

}  // namespace
}  // namespace vuvodez::test
