/*
 * Runs sign-in, binding, logout and region changes of the account centre against a scripted
 * backend. The tests judge two ends of a call: the values the caller gets back, and the request
 * that the backend recorded. An answer is scripted before the call that is to meet it, so the
 * order of these lines is part of the test. What stays signed in is read back from UserCenter
 * itself.
 */
#include "sandbox/backend/cdn_service.h"
#include "tests/account/center_fixture.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

using namespace USER_CENTER_ERROR_CODES;  // NOLINT

class UserCenterTest : public CenterTest {
 protected:
  // Arguments go out by position, and those left out travel as null values. In the answer [0] is
  // the success flag, [1] the user or the error code, [2] the message and [3] any further data.
  Values login(std::string_view vendor, const Value& token, const Value& is_create = {},
               const Value& challenge = {}, const Value& ext = {}) {
    return ask("login", {vendor, token, guest_token(), is_create, challenge, ext});
  }
  // Needs at least one earlier request on the route, since back() has no answer for an empty list.
  Request last(std::string_view route) { return backend().requests(route).back(); }
};
VUVODEZ_ON_EVERY_OS(UserCenterTest);

TEST_P(UserCenterTest, KeepsItsConfigurationAndSiOverARestart) {
  center().client_config().set("motto", "hello");
  EXPECT_EQ(show(start()), "[true]");
  EXPECT_EQ(show(last(AccountCenter::kConfigCheck).json()["data"]), "{}");
  const std::string si = use<UserCenter>().get_si();
  EXPECT_NE(si, "");

  // This second answer has no motto in its clientConfig, so the "hello" found below must have been
  // kept from the first start.
  backend().script(AccountCenter::kConfigCheck, center_success(parse(R"({"clientConfig":{},"si":""})")));
  start();
  const Value request = last(AccountCenter::kConfigCheck).json();
  EXPECT_EQ(request["client"]["si"], si);
  // The first check sent empty data. From the second on, the time of the earlier check goes along.
  EXPECT_TRUE(request["data"]["configCheckTime"].is_number()) << show(request["data"]);
  EXPECT_EQ(use<SystemConfig>().get("motto"), "hello");
  EXPECT_EQ(use<UserCenter>().get_si(), si);
}

TEST_P(UserCenterTest, AnnouncesOnlyASuccessfulInit) {
  game().configure();
  EXPECT_EQ(show(ask("init")), show(list({false, CODE_CONFIG_INVALID, "not find current cdn config"})));

  backend().script(AccountCenter::kConfigCheck, center_success());
  EXPECT_EQ(start()[1], CODE_SYSTEM_CONFIG_DATA_EMPTY);
  // Listening begins after one failed start. The refusal scripted next is met by the first init
  // and the second init succeeds, so exactly one announcement is due. It still says first_launch,
  // as failed attempts don't use that up.
  const Spy announced = listen(topic::user_center::USER_CENTER_INIT_SUCCESS);
  backend().script(AccountCenter::kConfigCheck, center_refusal(5, "busy", map()));
  EXPECT_EQ(show(ask("init")), R"([false,5,"busy"])");
  ask("init");
  EXPECT_EQ(show(announced.only()), R"([{"first_launch":true}])");

  backend().service<CdnService>().entry("hk").set("account_center", "");
  EXPECT_EQ(start()[1], CODE_GET_URL_BASE_FAILED);
}

TEST_P(UserCenterTest, AGuestMeetsAConflictAndBindsTheOutsideAccount) {
  start();
  // Opened before the sign-ins, or the search for secrets at the end would have nothing to look
  // through.
  use<Log>().open_log(true);
  const Value guest = login("ULTO", guest_token())[1];
  // The helper also sends the guest token, which by now belongs to the guest just signed in. That
  // makes the conflict: the answer names the guest's openId and the guest stays the current user.
  const Values conflict = login("LINE", "line-credential");
  EXPECT_EQ(conflict[1], UserCenter::ERR_ULTO_ROLE_BIND_CONFLICT);
  EXPECT_EQ(conflict[3]["openId"], guest["openId"]);
  EXPECT_EQ(use<UserCenter>().user_info()["token"], guest["token"]);

  use<UserCenter>().logout();
  EXPECT_EQ(show(ask("get_bind_info")), show(list({false, CODE_TOKEN_INVALID, "token is nil"})));
  // Works without a signed-in user because the guest token is handed over. It also leaves a user
  // signed in, as get_bind_info succeeds again afterwards.
  EXPECT_EQ(ask("bind", {guest_token(), "LINE", "line-credential"})[1]["openId"], guest["openId"]);
  EXPECT_EQ(last(AccountCenter::kBind).json()["data"]["token"], "");
  EXPECT_EQ(ask("get_bind_info")[1]["LINE"]["vendorName"], "LINE");

  for (const Value& secret : {guest["token"], guest_token(), Value("line-credential")}) {
    EXPECT_EQ(logged(secret.text()), 0) << secret.text();
  }
}

TEST_P(UserCenterTest, TheBindListSkipsWhatNoVendorStandsFor) {
  start();
  login("GOOGLE", "g");
  // Of four entries, the mock type, the empty object and the number 7 are dropped. The facebook
  // one is filed under FB, with the vendor name added.
  backend().script(AccountCenter::kBindList, center_success(parse(R"({"bindList":[
      {"thirdPartyType":"mock"},{},7,{"thirdPartyType":"facebook"}]})")));
  EXPECT_EQ(show(ask("get_bind_info")), R"([true,{"FB":{"thirdPartyType":"facebook","vendorName":"FB"}}])");
}

TEST_P(UserCenterTest, SendsChallengeAnswersAndMigrateTokens) {
  start();
  EXPECT_EQ(show(login("MOCK", "m")), show(list({false, CODE_INVALID_PARAMETER, "vendor name is empty"})));

  center().demand_challenge(map({{"kind", "slider"}}));
  EXPECT_EQ(show(login("FB", "f")[3]), R"({"kind":"slider"})");
  EXPECT_FALSE(last(AccountCenter::kLogin).json()["data"].has("migrateToken"));
  // The answer to the challenge goes out as risk.challengeData, and pass_ext.migrate_token is
  // renamed to migrateToken. The login before it must not carry that field.
  EXPECT_EQ(login("FB", "f", true, "solved", parse(R"({"pass_ext":{"migrate_token":"m1"}})"))[0], true);
  EXPECT_TRUE(
      includes(last(AccountCenter::kLogin).json()["data"], R"({"thirdPartyType":"facebook","isCreate":true,
      "migrateToken":"m1","risk":{"type":"auth","challengeData":"solved"}})"));

  // The refusal brings an empty map, so the token and type in the fourth value are filled in on
  // the client from the login's own arguments.
  backend().script(AccountCenter::kLogin,
                   center_refusal(UserCenter::ERR_ACCOUNT_NEED_MIGRATED, "move", map()));
  EXPECT_EQ(show(login("VUV_LOGIN", "v")), R"([false,4002007,"move",{"token":"v","type":"vuv"}])");
  EXPECT_TRUE(
      includes(last(AccountCenter::kLogin).json()["data"], R"({"thirdPartyType":"","thirdPartyToken":""})"));
}

// A sign-in that a logout overtakes keeps no user: its caller hears the cut-off once, at a later tick.
TEST_P(UserCenterTest, ALogoutCutsASignInOnItsWayOff) {
  start();
  const Value ulto = guest_token();
  backend().delay(AccountCenter::kLogin, 5s);
  const Spy cb;
  // The answer is held back for 5 seconds, so the logout comes while the request is under way.
  // Waiting a whole minute lets the late answer arrive, which must neither call back a second time
  // nor bring the user back.
  call("user_center.vuvodez_usercenter", "login", {"GOOGLE", "g", ulto, Value(), Value(), Value(), cb});
  settle();
  use<Gateway>().logout(true);
  EXPECT_EQ(cb.count(), 0u) << "never inside the call";
  wait(1min);
  EXPECT_EQ(show(cb.only()), R"([false,7000002,"login cut off by logout"])");
  EXPECT_EQ(show(use<UserCenter>().user_info()), "{}");
}

TEST_P(UserCenterTest, EachRegionHasItsOwnAddressAndUser) {
  start();
  const Value user = login("GOOGLE", "g")[1];
  EXPECT_EQ(last(AccountCenter::kLogin).host, "account-hk.example.com");
  const Value home = use<Config>().get_config("region");

  // Users are kept by region: SG starts with none, and the way back to the first region finds its
  // user again without a new login.
  use<Config>().set_config("region", "SG");
  EXPECT_EQ(show(use<UserCenter>().user_info()), "{}");
  login("GOOGLE", "g");
  EXPECT_EQ(last(AccountCenter::kLogin).host, "account-sg.example.com");

  use<Config>().set_config("region", home);
  EXPECT_EQ(show(use<UserCenter>().user_info()), show(user));
}

}  // namespace
}  // namespace vuvodez::test
