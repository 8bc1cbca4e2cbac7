/*
 * Checks the analytics records that bridge traffic leaves behind, with the switch for them
 * published at the sandbox backend before each test. A test first brings that config to the SDK,
 * by starting the game or by an explicit fetch, then sends bridge calls and reads the recorded
 * actions back.
 */
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/bridge_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {

namespace {

class BridgeTrafficTest : public GameTestOn<Os::kAndroid> {
 protected:
  void SetUp() override {
    backend().service<ConfigCenterService>().publish("vuvodez_biz",
                                                     parse(R"({"jf_config":{"enable_bridge_stat":true}})"));
  }

  void send(const Value& call) {
    host().service<BridgeService>().send(call);
    settle();
  }

  std::vector<Value> calls() { return Analytics(*this).actions("bridge_call"); }
};

TEST_F(BridgeTrafficTest, CountsEachKindOfMessageWithoutItsValues) {
  game().init();
  send(parse(R"({"module":"vuvodez","function":"Timer.once","params":[1,{"_func_id":"t"}],"_func_id":4})"));
  // The callback record exists only once the one-second timer has fired, so the wait must come
  // before the records are read.
  wait(1s);
  Analytics analytics(*this);
  EXPECT_TRUE(includes(analytics.action("bridge_call"),
                       R"({"_call_data":{"return_func_id":4,"module":"vuvodez","function":"Timer.once",
                           "type":"bridge_call"}})"));
  EXPECT_TRUE(includes(analytics.action("bridge_return"),
                       R"({"_call_data":{"type":"bridge_return","has_error":"no_error"}})"));
  EXPECT_TRUE(includes(analytics.action("bridge_callback"),
                       R"({"_call_data":{"callback_func_id":"t","type":"bridge_callback"}})"));
}

TEST_F(BridgeTrafficTest, RecordsWaitForTheGatewayEvenWhenItFails) {
  use<ConfigCenter>().get_configs_from_server({"vuvodez_biz"}, {});
  settle();
  send(parse(R"({"module":"vuvodez","function":"Sysinfo.os"})"));
  EXPECT_TRUE(calls().empty());
  // The call's record was held back until this topic. Its first argument is false, a failed start,
  // and the record is released all the same.
  use<Topics>().publish("quarvel_inited", false, -1, "failed");
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(BridgeTrafficTest, FollowsTheSwitchOfEachNewRecord) {
  game().init();
  for (const bool on : {true, false, true}) {
    backend().service<ConfigCenterService>().publish("vuvodez_biz",
                                                     map({{"jf_config", map({{"enable_bridge_stat", on}})}}));
    use<ConfigCenter>().get_configs_from_server({"vuvodez_biz"}, {});
    settle();
    // Records add up over the turns, so each turn compares with its own starting count. The new
    // switch must be fetched and settled before the call, since publishing changes the backend
    // alone.
    const size_t before = calls().size();
    send(parse(R"({"module":"vuvodez","function":"Sysinfo.os"})"));
    EXPECT_EQ(calls().size(), before + (on ? 1 : 0)) << on;
  }
}

}  // namespace
}  // namespace vuvodez::test
