#include <optional>

#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/vendors/fake_vendors.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kCheck = "system.config.check", kLogin = "account.thirdParty.login",
                           kBind = "account.thirdParty.bind", kBindList = "account.thirdParty.list";

class UserCenterAuthTest : public GameTestOn<Os::kAndroid> {
 protected:
  void SetUp() override {
    game().params = parse(R"({"overseas":true,"publish_area":"sg"})");
    game().vendors = parse(R"({"FB":{}})");
    game().configure();
    vendor_.emplace(sdk(), "FB");
    vendor_->uses_centre = true;
    use<VendorRegistry>().put("FB", *vendor_);
  }

  // A failure record's continuations hold the listener that holds the record.
  void TearDown() override { heard_.clear(); }

  void answer(std::string_view api, int code, std::string_view data = "{}") {
    const Value state = map({{"code", code}, {"msg", "because"}});
    backend().script(api, Response::json(map({{"state", state}, {"data", parse(data)}})));
  }
  void accept(std::string_view api) {
    answer(api, 2000000,
           R"({"token":"centre-token","openId":"o1","si":"s","configCheckTime":1,"clientConfig":{}})");
  }
  Value last_sent(std::string_view api) { return backend().requests(api).back().json()["data"]; }

  // Starts the channel manager with `heard_` in the gateway's place.
  Spy init_manager() {
    const Spy done;
    use<CdnConfig>().init_config([&] {
      manager().init(game().vendors, map({{"auth_listener", heard_}}), done);
    });
    settle();
    return done;
  }
  Values log_in() {
    manager().login("FB");
    settle();
    return heard_.last();
  }
  Spy bind() {
    const Spy result;
    manager().bind("FB", result);
    settle();
    return result;
  }
  ChannelManager& manager() { return use<ChannelManager>(); }

  std::optional<FakeLogin> vendor_;
  Spy heard_;
};

TEST_F(UserCenterAuthTest, NoVendorStartsWhileTheCentreFails) {
  answer(kCheck, 5000000);
  EXPECT_EQ(show(init_manager().only()), R"([false,5000000,"because"])");
  EXPECT_EQ(vendor_->inits, 0);

  vendor_->uses_centre = false;
  backend().forget_requests();
  EXPECT_EQ(show(init_manager().only()), "[true]");
  EXPECT_EQ(log_in()[2]["ptoken"], "outside-credential");
  EXPECT_TRUE(backend().requests(kCheck).empty());
}

TEST_F(UserCenterAuthTest, TheGatewayGetsTheCentresTokenAndStatisticsGetNone) {
  accept(kCheck);
  game().init();
  accept(kLogin);
  game().acquire("FB");

  EXPECT_TRUE(includes(last_sent(kLogin), R"({"thirdPartyToken":"outside-credential","isCreate":false})"));
  EXPECT_TRUE(last_sent(kLogin)["ultoToken"].has_text());
  EXPECT_EQ(backend().requests("/acquire").back().json()["ptoken"], "centre-token");
  const Value action = Analytics(*this).action("login_result");
  EXPECT_EQ(action["type"], "FB");
  EXPECT_FALSE(contains_text(show(action), "outside-credential"));

  vendor_->logout({});
  EXPECT_TRUE(use<UserCenter>().user_info().empty());
  EXPECT_EQ(game().logout_listener.count(), 1u);
}

TEST_F(UserCenterAuthTest, ReportsThatNeverReachTheCentre) {
  accept(kCheck);
  init_manager();
  vendor_->login({});
  EXPECT_EQ(heard_.last()[2]["code"], OFFICIAL_ERR_CODES::CODE_PARAM_INVALID);
  EXPECT_EQ(heard_.last()[2]["msg"], "no result listener, vendor_name:FB, auth_biz_type:");

  vendor_->refusal = parse(R"({"code":3,"msg":"cancelled"})");
  EXPECT_EQ(show(log_in()), R"(["FB",false,{"code":3,"msg":"cancelled"}])");
  EXPECT_EQ(show(bind().only()), R"([false,3,"cancelled"])");
}

TEST_F(UserCenterAuthTest, AConflictOffersBothWaysOn) {
  accept(kCheck);
  init_manager();
  answer(kLogin, UserCenter::ERR_ULTO_ROLE_BIND_CONFLICT, R"({"role":"Ada"})");
  const Value failure = log_in()[2];
  EXPECT_TRUE(
      includes(failure, R"({"code":2001000,"ext_info":{"role":"Ada","ptoken":"outside-credential"}})"));

  answer(kLogin, 5000000);
  failure["create_new_account"].callback()("renewed");
  settle();
  EXPECT_TRUE(includes(last_sent(kLogin), R"({"thirdPartyToken":"renewed","isCreate":true})"));
  EXPECT_FALSE(heard_.last()[2].has("bind_ulto"));

  accept(kBind);
  failure["bind_ulto"].callback()("");
  settle();
  EXPECT_EQ(last_sent(kBind)["thirdPartyToken"], "outside-credential");
  EXPECT_EQ(show(heard_.last()),
            R"(["FB",true,{"isPga":false,"openId":"o1","platform":"FB","ptoken":"centre-token"},{"n":1}])");
}

TEST_F(UserCenterAuthTest, AChallengeIsResumedOnce) {
  accept(kCheck);
  init_manager();
  answer(kLogin, UserCenter::ERR_NEED_CHALLENGE);
  log_in();

  accept(kLogin);
  manager().login_with_challenge_info({});
  for (int i = 0; i < 2; ++i) manager().login_with_challenge_info(parse(R"({"proof":1})"));
  settle();
  EXPECT_EQ(backend().requests(kLogin).size(), 2u);
  EXPECT_TRUE(contains_text(show(last_sent(kLogin)["risk"]), "proof"));
  EXPECT_EQ(heard_.last()[1], true);
}

TEST_F(UserCenterAuthTest, AnAdapterMayTakeAFailureOver) {
  accept(kCheck);
  init_manager();
  Callback give_up;
  vendor_->on_failure = [&](int, const Callback& fail) { return static_cast<bool>(give_up = fail); };
  answer(kLogin, UserCenter::ERR_THIRD_PART_TOKEN_FAILED);
  log_in();
  EXPECT_EQ(heard_.count(), 0u);

  give_up(9, "later");
  EXPECT_TRUE(includes(heard_.only()[2], R"({"code":9,"msg":"later"})"));
}

TEST_F(UserCenterAuthTest, BindingConvertsAGuestAndAnExpiredSessionLogsOut) {
  accept(kCheck);
  game().acquire();
  Gateway& gateway = use<Gateway>();
  gateway.set_last_login("ULTO");
  const Spy updates = listen("user_info_update");

  for (int i = 0; i < 2; ++i) {
    accept(kBind);
    EXPECT_EQ(bind().only()[1]["token"], "centre-token");
  }
  EXPECT_TRUE(includes(updates.only()[0], R"({"platform":"FB","guest":false})"));
  EXPECT_EQ(gateway.get_last_login(), "FB");

  answer(kBind, 5000000);
  EXPECT_EQ(show(bind().only()), R"([false,5000000,"because"])");
  EXPECT_EQ(game().logout_listener.count(), 0u);

  answer(kBindList, UserCenter::ERR_TOKEN_INVALID);
  const Spy listed;
  manager().get_bind_info(listed);
  settle();
  EXPECT_EQ(listed.only()[1], UserCenter::ERR_TOKEN_INVALID);
  EXPECT_EQ(game().logout_listener.count(), 1u);

  game().acquire();
  answer(kBind, UserCenter::ERR_TOKEN_EXPIRED);
  EXPECT_EQ(bind().count(), 0u);
  EXPECT_TRUE(gateway.user_info().empty());
}

}  // namespace
}  // namespace vuvodez::test
