#include "tests/gateway/gateway_fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/uuid_login.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez::test {
namespace {

class Lookups : public AndroidGatewayTest {
 protected:
  // Calls an export whose last argument is its callback.
  std::string ask(std::string_view function, Values arguments = {}) {
    const Spy cb;
    arguments.push(cb);
    call("vuvodez_quarvel", function, arguments);
    settle();
    return show(cb.only());
  }
};

TEST_F(Lookups, ServersComeWithTheirFirstAddress) {
  game().acquire();
  const std::string s1 = R"({"name":"s1","realm":"127.0.0.1:7001","tag":"live"})";
  const std::string s2 = R"({"name":"s2","realm":"","tag":"test"})";
  EXPECT_EQ(ask("alive_servers"), concat("[true,[", s1, ",", s2, "]]"));
  EXPECT_EQ(ask("alive_servers", {list()}), concat("[true,[", s1, ",", s2, "]]"));
  EXPECT_FALSE(contains_text(backend().requests("/v2/get_alive_servers").back().url, "?"));
  EXPECT_EQ(ask("alive_servers", {list({"test"})}), concat("[true,[", s2, "]]"));
  EXPECT_EQ(ask("alive_servers_with_auth", {list({"live"})}), concat("[true,[", s1, "]]"));
  EXPECT_EQ(ask("get_recommend_servers", {Value()}), R"([true,["s1"]])");
}

TEST_F(Lookups, EachReportsAFailureInItsOwnShape) {
  game().enter();
  struct Case {
    const char *function, *api;
    Values arguments;
    const char *on_code, *on_http_status;
  };
  const Case cases[] = {
      {"alive_servers", "get_alive_servers", {}, R"([false,9,""])", R"([false,503,""])"},
      {"alive_servers_with_auth", "alive_servers", {list()}, R"([false,9,""])", R"([false,503,""])"},
      {"get_ip_location_async", "get_location", {}, R"([false,9,""])", R"([false,503,""])"},
      {"get_players_from_gs", "get_players", {}, "[false,9]", "[false,503]"},
      {"get_login_qrcode", "gen_uuid", {}, R"([false,9,""])", R"([false,503,""])"},
      {"grant_login_uuid", "grant_uuid_access", {"u"}, "[false,9,null]", R"([false,503,""])"},
      {"check_white_black", "check_white_black", {}, "[false,9,null]", R"([false,503,""])"},
      {"access", "access", {}, R"([false,{"code":9}])", "[false,{}]"},
      {"unfreeze_player_product",
       "unfreeze_player_product",
       {""},
       R"([false,9,"request failed"])",
       R"([false,503,"request failed, status:503"])"},
  };
  for (const Case& c : cases) {
    answer(c.api, R"({"code":9})");
    EXPECT_EQ(ask(c.function, c.arguments), c.on_code) << c.function;
    answer_status(c.api, 503);
    EXPECT_EQ(ask(c.function, c.arguments), c.on_http_status) << c.function;
    answer(c.api, "<html>");
    EXPECT_TRUE(ask(c.function, c.arguments).starts_with("[false,")) << c.function;
  }
}

TEST_F(Lookups, TheLocationIsAskedForUntilItIsKnown) {
  game().init();
  answer("get_location", R"({"code":0})");
  EXPECT_EQ(ask("get_ip_location_async"), "[true,{}]");
  const std::string known = ask("get_ip_location_async");
  EXPECT_TRUE(contains_text(known, "SG"));
  EXPECT_EQ(ask("get_ip_location_async"), known);
  EXPECT_EQ(requests("get_location"), 2u);
}

TEST_F(Lookups, UnfreezingNeedsAnAccountAndARole) {
  game().init();
  EXPECT_EQ(ask("unfreeze_player_product", {42}), R"([false,7000002,"mivo token is nil"])");
  game().login();
  EXPECT_EQ(ask("unfreeze_player_product", {""}), R"([false,7000001,"player id is nil"])");
  EXPECT_EQ(ask("unfreeze_player_product", {42}), "[true]");
  EXPECT_EQ(sent("unfreeze_player_product")["player_id"], "42");
}

TEST_F(Lookups, TheGlobalLoginsTokenServesOneAcquireInItsOwnRegion) {
  game().configure();
  EXPECT_TRUE(contains_text(ask("login_global_center", {"guest"}), "global quarvel not enabled!"));
  use<Config>().set_config("global_quarvel_enabled", true);
  game().init();

  EXPECT_TRUE(includes(parse(ask("login_global_center", {"guest"})), R"([true,{"global_players":[]}])"));
  EXPECT_EQ(game().acquire_listener.count(), 0u);
  EXPECT_EQ(game().acquire(), "account-token-1");
  EXPECT_EQ(requests("acquire"), 1u);

  backend().script("/get_global_players", Response::failure(500));
  EXPECT_EQ(ask("login_global_center", {"guest"}), R"([false,500,"get global players failed!"])");
  use<Config>().set_config("region", "elsewhere");
  gateway().acquire_token("guest");
  EXPECT_TRUE(game().acquire_listener.last()[0].is_false());
  game().acquire();
  EXPECT_EQ(sent("acquire")["region"], "elsewhere");
}

// A request for an account that a logout overtakes: its caller hears the cut-off once, at a later tick, in
// its own failure's shape, and nothing of the late reply.
class RequestsCutByLogout : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(RequestsCutByLogout);

TEST_P(RequestsCutByLogout, AnswerOnceWithTheirOwnFailure) {
  struct Case {
    std::string_view function, api;
    std::string_view heard;
  };
  const Case cases[] = {
      {"check_white_black", "check_white_black", R"([false,7000002,"check_white_black cut off by logout"])"},
      {"get_players_from_gs", "get_players", "[false,7000002]"},
      {"access", "access", R"([false,{"code":7000002,"message":"access cut off by logout"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    game().acquire();
    backend().delay(concat("/v2/", c.api), 5s);
    const Spy cb;
    call("vuvodez_quarvel", c.function, {cb});
    settle();
    gateway().logout(true);
    EXPECT_EQ(cb.count(), 0u) << "never inside the call";
    wait(1min);
    EXPECT_EQ(show(cb.only()), c.heard);
  }
}

// A session that the game or cloud play puts in place for another account replaces the account's: what the
// one before it started is cut off. The same account's record, a refresh, ends nothing.
TEST_P(RequestsCutByLogout, AndByAnotherAccountsSessionPutInPlace) {
  for (const bool is_other : {true, false}) {
    SCOPED_TRACE(is_other ? "another account" : "the same account");
    game().acquire();
    const Value record = gateway().user_info();
    record.set("token", "refreshed");
    if (is_other) record.set("uid", "someone-else");
    backend().delay("/v2/check_white_black", 5s);
    const Spy cb;
    call("vuvodez_quarvel", "check_white_black", {cb});
    settle();
    gateway().set_user_info(record);
    wait(1min);
    EXPECT_EQ(cb.only()[2] == "check_white_black cut off by logout", is_other) << show(cb.only());
  }
}

class QrUuids : public GatewayFixture {
 protected:
  explicit QrUuids(Os os = Os::kWindows) : GatewayFixture(os) {}

  // Shows a code on the PC and starts to poll.
  std::string show_code() {
    game().init();
    const Spy code;
    use<UuidLogin>().get_login_qrcode(code);
    settle();
    use<UuidLogin>().query_qrcode_login_status(logged_in_);
    settle();
    return code.only()[1].text();
  }
  Values scan(const Value& host_answer) {
    phone_.host().async_command("QRCODE_SCAN",
                                [host_answer](const Command&, Reply reply) { reply.json(host_answer); });
    const Spy scanned;
    phone_.sdk().use<UuidLogin>().qrcode_scan(scanned);
    settle();
    return scanned.only();
  }
  Values scan_text(std::string_view text) { return scan(map({{"succ", true}, {"result", text}})); }

  Device& phone_ = world().add_device({.os = Os::kAndroid});
  Game phone_game_{world(), phone_};
  Spy logged_in_;
};

TEST_F(QrUuids, APhoneGrantsItsAccountToThePc) {
  phone_game_.acquire();
  const Spy announced = listen("scan_login");
  const Values scanned = scan_text(show_code());
  EXPECT_EQ(show(Values(Args(scanned.begin(), 3))), R"([true,"uuid-1","LOGIN"])");
  wait(3s);
  EXPECT_EQ(logged_in_.count(), 0u);

  phone_.sdk().use<UuidLogin>().grant_login_uuid(scanned[1]);
  wait(3s);
  EXPECT_EQ(logged_in_.only()[1], gateway().user_info()["token"]);
  EXPECT_TRUE(
      includes(announced.only()[0], R"({"uid":"10001","pid":"guest-10001","ptoken":"","region":"demo"})"));
  game().login();
}

TEST_F(QrUuids, ACancelledPollEndsInSilence) {
  show_code();
  use<UuidLogin>().cancel_query_qrcode_login();
  wait(10s);
  EXPECT_EQ(requests("validate_uuid"), 1u);
  EXPECT_EQ(logged_in_.count(), 0u);
}

TEST_F(QrUuids, AScanThatYieldsNoLoginCodeFailsWithoutARequest) {
  phone_game_.acquire();
  for (const char* text : {"abc", "[1]", R"({"uuid":"u"})"})
    EXPECT_EQ(show(scan_text(text)), R"([false,-999,""])");
  EXPECT_EQ(show(scan(parse(R"({"succ":false,"err_code":3,"err_msg":"no camera"})"))),
            R"([false,-3,"no camera"])");

  const Spy on_pc;
  use<UuidLogin>().qrcode_scan(on_pc);
  EXPECT_EQ(show(on_pc.only()), R"([false,-1,""])");
  EXPECT_EQ(requests("validate_uuid"), 0u);
}

// A poll that is cancelled, or cut off by a logout, takes no grant that comes afterwards: not one that is on
// its way, nor one of the next code. The screen may poll on any system.
class QrPollsThatEnd : public ::testing::WithParamInterface<Os>, public QrUuids {
 public:
  QrPollsThatEnd() : QrUuids(GetParam()) {}

 protected:
  // Shows a code that the phone has granted, whose next poll is now on its way for a while.
  void grant_while_a_poll_is_on_its_way() {
    phone_game_.acquire();
    const Values scanned = scan_text(show_code());
    phone_.sdk().use<UuidLogin>().grant_login_uuid(scanned[1]);
    settle();
    backend().delay("/v2/validate_uuid", 5s);
    wait(3s);
  }
  Value phone_uid() { return phone_.sdk().use<Session>().USER_INFO.get("uid"); }
};
VUVODEZ_ON_EVERY_OS(QrPollsThatEnd);

TEST_P(QrPollsThatEnd, ACancelledPollOnItsWayTakesNoLaterSessionOver) {
  grant_while_a_poll_is_on_its_way();
  use<UuidLogin>().cancel_query_qrcode_login();
  game().acquire();
  const Value own_uid = gateway().user_info()["uid"];
  wait(10s);
  EXPECT_EQ(logged_in_.count(), 0u);
  EXPECT_EQ(gateway().user_info()["uid"], own_uid);
  EXPECT_NE(own_uid, phone_uid());
}

TEST_P(QrPollsThatEnd, ACancelledPollDoesNotTakeUpTheNextCode) {
  show_code();
  use<UuidLogin>().cancel_query_qrcode_login();
  const Spy code, second;
  use<UuidLogin>().get_login_qrcode(code);
  settle();
  use<UuidLogin>().query_qrcode_login_status(second);
  phone_game_.acquire();
  phone_.sdk().use<UuidLogin>().grant_login_uuid(json::decode(code.only()[1].text())["uuid"]);
  wait(10s);
  EXPECT_EQ(logged_in_.count(), 0u);
  EXPECT_EQ(second.only()[1], gateway().user_info()["token"]);
}

TEST_P(QrPollsThatEnd, ALogoutCutsThePollOff) {
  grant_while_a_poll_is_on_its_way();
  gateway().logout(true);
  EXPECT_EQ(logged_in_.count(), 0u) << "never inside the call";
  wait(10s);
  EXPECT_EQ(show(logged_in_.only()), R"([false,7000002,"qrcode login cut off by logout"])");
  EXPECT_TRUE(gateway().user_info().empty());
}

}  // namespace
}  // namespace vuvodez::test
