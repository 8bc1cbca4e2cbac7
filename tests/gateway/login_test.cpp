/*
 * Covers the way from a signed-in account to a game server and back: queueing, refusals, account
 * switches, logout and the player's role. Tests script the login service, start a login by the
 * token, legacy or vendor road, then move the simulated clock and compare listeners, topics,
 * requests and the session record. A login answers its listener once, and a newer login, a logout
 * or another account ends it. Tests that reuse a listener clear it between rounds, because they
 * check for exactly one call.
 */
#include "sandbox/backend/gateway/login_service.h"
#include "tests/gateway/gateway_fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/legacy_login.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class LoggingIn : public AndroidGatewayTest {
 protected:
  LoginService& server() { return backend().service<LoginService>(); }

  // Uses the token of the current session, so an account must have been acquired first.
  void start_login(std::string_view server_id = "s1") {
    gateway().login_with_token(server_id, gateway().user_info()["token"]);
    settle();
  }
  // Checks both sides of the interval: no poll until 100 ms before it ends, one poll at its end.
  // The clock then stands at that poll, so calls in a row measure successive intervals.
  void expect_poll_after(Seconds interval) {
    const size_t before = requests("queue");
    wait(interval - 100ms);
    EXPECT_EQ(requests("queue"), before);
    wait(100ms);
    EXPECT_EQ(requests("queue"), before + 1);
  }
  // The result holds the game token at index 1 and the secret at 2, which must be the one the
  // server issued for that token. The assertion leaves this helper and not the test that called
  // it.
  void expect_admitted(const Spy& listener) {
    const Values result = listener.only();
    ASSERT_TRUE(result[2].has_text()) << show(result);
    EXPECT_EQ(result[2], server().secret_of(result[1].text()));
  }
  // An event with a place reads "loop 6", one without reads "end".
  Names queue_events() {
    Names events;
    for (const Values& event : game().queue_listener.calls()) {
      events.push_back(event[1].is_nil() ? event[0].text() : concat(event[0], " ", event[1]));
    }
    return events;
  }
};

TEST_F(LoggingIn, AFullServerIsPolledUntilItAdmits) {
  game().acquire();
  const Spy logged_in = listen("login");
  // The first place comes with the login reply and the rest with the polls; after the last one the
  // server admits. By default place 60 waits 5 seconds, 6 waits 3 and 4 waits 1.
  server().queue_next_login({60, 6, 4});
  start_login();
  expect_poll_after(5s);
  expect_poll_after(3s);
  EXPECT_EQ(logged_in.count() + game().auth_listener.count(), 0u);
  expect_poll_after(1s);

  EXPECT_EQ(queue_events(), (Names{"start 60", "loop 6", "loop 4", "end"}));
  expect_admitted(game().auth_listener);
  EXPECT_EQ(game().auth_listener.only()[3], "guest-10001");
  EXPECT_EQ(logged_in.only()[0]["server"], "s1");
}

TEST_F(LoggingIn, TheGameMaySetThePollIntervals) {
  game().acquire();
  // The highest threshold that the place reaches decides: 100 reaches 50 and waits 9 seconds, 30
  // reaches its own threshold and waits 4, 7 reaches 5 and waits 2. Thresholds may be text or
  // numbers.
  const Value rules = parse(R"({"5":2,"50":9})");
  rules.put(30, 4);
  gateway().set_queue_interval_rules(rules);
  // No value at all leaves the rules in force, as the 9 seconds below show. An empty map brings
  // back the defaults, under which place 100 waits 5 seconds.
  gateway().set_queue_interval_rules({});
  server().queue_next_login({100, 30, 7, 0, 100});
  start_login();
  for (const Seconds interval : {9s, 4s, 2s}) expect_poll_after(interval);
  gateway().set_queue_interval_rules(map());
  expect_poll_after(1s);
  expect_poll_after(5s);
}

class QueueRules : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(QueueRules);

// The interval waits for a reply that may come much later, where a failure would end the login's poll.
TEST_P(QueueRules, AnIntervalThatIsNoDurationIsRefusedAtTheCall) {
  // "1e999" is a number in form but beyond the range of a double. Text that does hold a usable
  // number, such as "2.5", is accepted.
  for (const char* rules : {R"({"5":"1e999"})", R"({"5":-1})", R"({"5":{}})", R"({"5":"soon"})"}) {
    EXPECT_THROW(gateway().set_queue_interval_rules(parse(rules)), Error) << rules;
  }
  EXPECT_NO_THROW(gateway().set_queue_interval_rules(parse(R"({"5":"2.5"})")));
}

TEST_F(LoggingIn, ACancelledPlaceIsGivenUpOnceAndNeverPolled) {
  game().acquire();
  server().queue_next_login({3});
  start_login();
  // The first call gives the place up and the second finds nothing to cancel, so one dropout is
  // sent and one "end" is heard. The session itself stays.
  gateway().cancel_queue();
  gateway().cancel_queue();
  wait(10s);
  EXPECT_EQ(requests("queue_dropout"), 1u);
  EXPECT_EQ(sent("queue_dropout")["ticket"], "ticket-1");
  EXPECT_EQ(requests("queue"), 0u);
  EXPECT_EQ(queue_events(), (Names{"start 3", "end"}));
  EXPECT_TRUE(gateway().user_info().has("token"));
}

TEST_F(LoggingIn, OnlyTheNewestLoginCounts) {
  const std::string token = game().acquire();
  server().queue_next_login({3});
  start_login("queued");
  // The delay makes the reply to "slow" arrive after the reply to "newest", which it must not
  // replace. The wait below is long enough for it to come in.
  backend().delay("/v2/login", 2s);
  start_login("slow");
  gateway().scene_login_with_token("newest", token);
  wait(10s);

  expect_admitted(game().auth_listener);
  EXPECT_EQ(gateway().user_info()["server"], "newest");
  EXPECT_EQ(queue_events(), (Names{"start 3", "end"}));
  EXPECT_EQ(requests("queue"), 0u);
}

TEST_F(LoggingIn, ARefusalCostsTheVendorLoginButNotTheSession) {
  const Spy failed = listen("login_failed");
  // Code 0 alone is no admission: a reply without a secret, or with "?" for one, is refused like
  // 409 and 413.
  for (const char* reply : {R"({"code":409,"message":"closed"})", R"({"code":0,"game_token":"g"})",
                            R"({"code":0,"game_token":"g","server_secret":"?"})", R"({"code":413})"}) {
    // Each refusal drops the stored vendor login, so every round has to sign in again.
    acquire_through_vendor();
    failed.clear();
    answer("login", reply);
    start_login();
    const Values result = game().auth_listener.last();
    EXPECT_TRUE(result[0].is_false()) << reply;
    // The topic carries the same values as the listener, without the leading success flag.
    EXPECT_EQ(show(failed.only()), show(Values(Args(result).from(1))));
    EXPECT_TRUE(stored("VENDOR_LOGIN").is_nil());
    EXPECT_TRUE(gateway().user_info().has("token"));
  }
}

TEST_F(LoggingIn, ARefusalAtTheQueueEndsTheSession) {
  game().acquire();
  server().queue_next_login({3});
  // The refusal meets the poll and not the login itself. Here the session is emptied, whereas a
  // refused login keeps its token.
  answer("queue", R"({"code":410,"message":"gone"})");
  start_login();
  wait(5s);
  EXPECT_EQ(show(game().auth_listener.only()), R"([false,410,"gone"])");
  EXPECT_EQ(queue_events(), (Names{"start 3", "end"}));
  EXPECT_TRUE(gateway().user_info().empty());
}

TEST_F(LoggingIn, ALegacyQueueDoesNotPollTheTicketOfACancelledOne) {
  game().init();
  server().queue_next_login({3});
  use<LegacyLogin>().login("guest", "s1");
  settle();
  EXPECT_TRUE(stored("MIVO_TOKEN").has_text()) << "stored while still queued";
  gateway().cancel_queue();

  // Place 10 needs one poll within the wait. A second request would belong to the cancelled
  // ticket.
  server().queue_next_login({10});
  use<LegacyLogin>().login("guest", "s2");
  wait(10s);
  EXPECT_EQ(requests("queue"), 1u);
  expect_admitted(game().auth_listener);
  EXPECT_TRUE(includes(gateway().user_info(), R"({"uid":"10001","server":"s2"})"));
}

TEST_F(LoggingIn, TheLegacyLoginTakesAVendorStraightToTheServer) {
  vendor();
  game().init();
  // The vendor's sign-in goes straight to the login API with this server and region, hence no
  // "acquire" request.
  call("vuvodez_quarvel", "login", {"auto", "s1", "eu"});
  vendor().authorise();
  settle();
  expect_admitted(game().auth_listener);
  EXPECT_EQ(game().auth_listener.only()[3], "alice");
  EXPECT_TRUE(includes(gateway().get_vendor_auth_info(), R"({"server":"s1","region":"eu"})"));
  EXPECT_EQ(requests("acquire"), 0u);

  // A further sign-in reported by the vendor starts another login to the same server. Its refusal
  // reaches the vendor with the server's name and clears the last login.
  answer("login", R"({"code":462,"message":"banned"})");
  vendor().authorise();
  settle();
  EXPECT_EQ(game().auth_listener.last()[2], "banned");
  EXPECT_EQ(vendor().failures.only()[1]["server"], "s1");
  EXPECT_EQ(gateway().get_last_login(), "");
}

TEST_F(LoggingIn, AnAccountSwitchLogsIntoTheServerOfTheSession) {
  acquire_through_vendor();
  vendor().report().switch_listener(PlayedVendor::result_of("bob"), map());
  settle();
  EXPECT_EQ(requests("login"), 0u) << "no server is known yet";

  // This login puts a server into the session. The same switch that did nothing before now logs
  // "bob" into "s2".
  game().login("s2");
  vendor().report().switch_listener(PlayedVendor::result_of("bob"), map());
  settle();
  expect_admitted(game().switch_listener);
  EXPECT_TRUE(includes(gateway().user_info(), R"({"pid":"bob","server":"s2"})"));
}

// A logout while the game waits for its game-server login, sent, queued or by the legacy road: the game
// hears one failure, at the next tick, and the late reply makes no session. A login after that answers as
// ever.
class LoginCutByLogout : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(LoginCutByLogout);

TEST_P(LoginCutByLogout, AnswersOnceWithAFailureAndTheLateReplyMakesNoSession) {
  const Spy logins = listen("login");
  for (const std::string_view road : {"sent", "queued", "legacy"}) {
    SCOPED_TRACE(road);
    game().acquire();
    game().auth_listener.clear();
    const Spy direct;
    if (road == "queued") {
      backend().service<LoginService>().queue_next_login({3, 2});
      gateway().login_with_token("s1", gateway().user_info()["token"]);
    } else {
      // Two logins are delayed because the legacy road sends two.
      backend().delay("/v2/login", 5s, 2);
    }
    if (road == "sent") gateway().login_with_token("s1", gateway().user_info()["token"]);
    if (road == "legacy") {
      use<LegacyLogin>().login("guest", "s1");
      // Called directly beside `login`, to see that both pending logins are answered, each through
      // its own callback.
      use<LegacyLogin>().login_base("s1", {}, map(), gateway().user_info()["token"], direct);
    }
    settle();
    gateway().logout(true);
    EXPECT_EQ(game().auth_listener.count() + direct.count(), 0u) << "never inside the call";
    // Well past the delay and the queue, so a late reply or admission would show up here.
    wait(1min);

    EXPECT_EQ(show(game().auth_listener.only()), R"([false,7000002,"login cut off by logout",)"
                                                 R"({"code":7000002,"message":"login cut off by logout"}])");
    if (road == "legacy") {
      // This callback gets the code and a map, then the private key, where the game's listener
      // gets code, message and map.
      const Values answer = direct.only();
      EXPECT_EQ(show(Values({answer[0], answer[1], answer[2]})),
                R"([false,7000002,{"code":7000002,"message":"login cut off by logout"}])");
      EXPECT_TRUE(answer[3].has_text()) << "the private key";
    }
    EXPECT_TRUE(gateway().user_info().empty());
    EXPECT_EQ(logins.count(), 0u);
  }
  game().login();
  // One call is the failure of the last round, which was not cleared, and the other is this login.
  EXPECT_EQ(game().auth_listener.count(), 2u);
  EXPECT_EQ(logins.count(), 1u);
}

// A legacy login, or a vendor's account switch, that the server queues belongs to the session it made: a
// logout cuts it off like any other login, and the admission that would have come makes nothing.
TEST_P(LoginCutByLogout, AQueuedLegacyLoginOrAccountSwitchEndsWithIt) {
  constexpr std::string_view kCutOff =
      R"([false,7000002,"login cut off by logout",{"code":7000002,"message":"login cut off by logout"}])";
  // Registered before either road starts the game.
  vendor();
  for (const std::string_view road : {"legacy", "switch"}) {
    SCOPED_TRACE(road);
    const Spy& listener = road == "legacy" ? game().auth_listener : game().switch_listener;
    if (road == "legacy") {
      game().init();
      backend().service<LoginService>().queue_next_login({3, 2});
      use<LegacyLogin>().login("guest", "s1");
    } else {
      acquire_through_vendor();
      game().login("s2");
      // Queued after the login to "s2", which would otherwise take the places itself. That login
      // is needed, as a switch without a known server logs in nowhere.
      backend().service<LoginService>().queue_next_login({3, 2});
      vendor().report().switch_listener(PlayedVendor::result_of("bob"), map());
    }
    settle();
    const Spy logins = listen("login");
    // Counted before the logout, so that one more poll afterwards is noticed.
    const size_t polls = requests("queue");
    gateway().logout(true);
    // A vendor's logout is complete when the vendor reports it, so that road needs this second
    // step.
    if (road == "switch") vendor().report().logout_listener();
    EXPECT_EQ(listener.count(), 0u) << "never inside the call";
    wait(1min);

    EXPECT_EQ(show(listener.only()), kCutOff);
    EXPECT_EQ(requests("queue"), polls);
    EXPECT_EQ(show(game().queue_listener.last()), R"(["end"])");
    EXPECT_EQ(logins.count(), 0u);
    EXPECT_TRUE(gateway().user_info().empty());
    game().queue_listener.clear();
  }
}

// A game-server login belongs to the account that it logs in: a sign-in of another account, or an account
// switch that the vendor reports, cuts it off as a logout would; a refresh of the same account does not.
TEST_P(LoginCutByLogout, AnotherAccountsSignInOrASwitchCutsTheOldAccountsLoginOff) {
  // A prefix is enough here: it holds the flag, the code and the message, and leaves out the map
  // that follows.
  constexpr std::string_view kCutOff = R"([false,7000002,"login cut off by logout",)";
  vendor();
  for (const std::string_view end : {"refresh", "another account", "switch"}) {
    SCOPED_TRACE(end);
    game().auth_listener.clear();
    // The switch needs a session of the vendor, the other two start from a guest. The cast gives
    // both branches the type void.
    end == "switch" ? acquire_through_vendor() : void(game().acquire());
    if (end == "switch") game().login("s2");
    // Drops the answer of the login to "s2", so that the login to "s3" is the only one heard.
    game().auth_listener.clear();
    backend().delay("/v2/login", 5s);
    gateway().login_with_token("s3", gateway().user_info()["token"]);
    settle();
    if (end == "refresh") gateway().acquire_token("guest");
    if (end == "another account") {
      gateway().acquire_token("TESTER");
      vendor().authorise("bob");
    }
    if (end == "switch") vendor().report().switch_listener(PlayedVendor::result_of("bob"), map());
    wait(1min);

    const std::string heard = show(game().auth_listener.only());
    // The refresh lets the delayed login finish and puts "s3" into the session. The other two end
    // it with the failure, and "s3" never appears there.
    EXPECT_EQ(heard.starts_with(kCutOff), end != "refresh") << heard;
    EXPECT_EQ(gateway().user_info()["server"] == "s3", end == "refresh");
  }
}

class Leaving : public AndroidGatewayTest {};

TEST_F(Leaving, AGuestLeavesAtOnceAndKeepsTheAccount) {
  game().enter();
  follow({"logout", "exit", "analytics_exit"});
  gateway().exit();
  EXPECT_EQ(show(game().exit_listener.only()), "[true]");
  // `true` and 1 are not the same here: both publish "logout", but the game's listener is called
  // for 1 and not for `true`.
  gateway().logout(true);
  EXPECT_EQ(game().logout_listener.count(), 0u);
  gateway().logout(1);
  EXPECT_EQ(game().logout_listener.count(), 1u);

  EXPECT_EQ(order(), (Names{"exit", "logout", "logout"}));
  EXPECT_TRUE(gateway().user_info().empty());
  EXPECT_TRUE(gateway().player_info().is_nil());
  EXPECT_EQ(stored("LAST_LOGIN"), "");
  // The guest's token outlasts the logout although the last login is cleared, so the account can
  // be used again.
  EXPECT_TRUE(stored("MIVO_TOKEN").has_text());
}

TEST_F(Leaving, AVendorHasTheLastWord) {
  acquire_through_vendor();
  follow({"logout", "exit", "analytics_exit"});
  gateway().exit();
  EXPECT_EQ(vendor().exits.count(), 1u);
  // The game hears both of the vendor's answers, but the "exit" topics are published for `true`
  // alone, once each.
  vendor().report().exit_listener(false);
  vendor().report().exit_listener(true);
  EXPECT_EQ(game().exit_listener.count(), 2u);

  // This asks the vendor, and nothing is published yet. The user centre still opens at this point
  // and no longer does once the vendor has reported the logout.
  gateway().logout(true);
  EXPECT_EQ(show(vendor().logouts.only()), "[true]");
  gateway().open_user_center();
  EXPECT_EQ(order(), (Names{"exit", "analytics_exit"}));
  vendor().report().logout_listener();
  EXPECT_EQ(order().back(), "logout");
  EXPECT_EQ(game().logout_listener.count(), 1u);
  EXPECT_TRUE(stored("VENDOR_LOGIN").is_nil());
  gateway().open_user_center();
  EXPECT_EQ(vendor().pages.count(), 1u) << "only while logged in";
}

class RoleChanges : public AndroidGatewayTest {};

TEST_F(RoleChanges, ARoleIsAnnouncedOncePerLoginAndKeepsItsToken) {
  game().login();
  const Spy announced = listen("set_player_info"), typed = listen("set_player_info_with_type"), token_events;
  // The id is given as the number 123.0 and is rewritten to the text "123" in the caller's own
  // map.
  const Value role = parse(R"({"server_id":"s1","player_id":123.0,"player_name":"Ada","level":1})");
  gateway().set_player_info(role, Value(), token_events);
  settle();
  EXPECT_EQ(role["player_id"], "123");
  EXPECT_EQ(show(token_events.only()), R"([true,{"type":"GET_PLAYER_TOKEN_SUCC"}])");
  const Value token = gateway().player_info()["player_token"];
  ASSERT_TRUE(token.has_text());

  // The gateway keeps a copy of the role, so a later change by the caller does not show until the
  // role is set again.
  role.set("level", 2);
  EXPECT_EQ(gateway().player_info()["level"], 1);
  gateway().set_player_info(role, "levelUp");
  // Same player and same login, so there is no second announcement. The typed topic is published
  // nonetheless, and the token is kept.
  EXPECT_EQ(announced.count(), 1u);
  EXPECT_EQ(typed.only()[1], "levelUp");
  EXPECT_EQ(gateway().player_info()["player_token"], token);

  game().login();
  gateway().set_player_info(role);
  role.set("player_id", "124");
  gateway().set_player_info(role);
  // One from the first login, one for the same role after the new login, and one for player "124",
  // who starts without the token of "123".
  EXPECT_EQ(announced.count(), 3u);
  EXPECT_FALSE(gateway().player_info().has("player_token"));

  follow({"player_offline", "tesh_clear_player_token"});
  gateway().player_offline();
  // A token that arrives after the role has gone offline must not bring a role record back.
  use<Topics>().publish("get_player_token", "late");
  EXPECT_EQ(order(), (Names{"tesh_clear_player_token", "player_offline"}));
  EXPECT_TRUE(gateway().player_info().is_nil());
}

// The same role again within one login starts no fetch: its callback hears the token that the role holds.
class RepeatedRole : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(RepeatedRole);

TEST_P(RepeatedRole, IsAnsweredWithTheHeldTokenAtTheNextTick) {
  game().login();
  const Value role = parse(R"({"server_id":"s1","player_id":"7001","player_name":"Ada"})");
  const Spy first, again;
  gateway().set_player_info(role, Value(), first);
  settle();
  ASSERT_EQ(show(first.only()), R"([true,{"type":"GET_PLAYER_TOKEN_SUCC"}])");

  gateway().set_player_info(role, Value(), again);
  EXPECT_EQ(again.count(), 0u);
  settle();
  EXPECT_EQ(show(again.only()), R"([true,{"type":"GET_PLAYER_TOKEN_SUCC"}])");
  // The second answer goes to the new callback; the first one is not called again.
  EXPECT_EQ(first.count(), 1u);
}

// A host without timers still answers at the next tick what needs no delay.
class RoleWithoutProfileOrTimers : public GatewayTest {};
VUVODEZ_ON_EVERY_OS(RoleWithoutProfileOrTimers);

TEST_P(RoleWithoutProfileOrTimers, IsAnsweredWithAFailure) {
  game().with_tesh = false;
  game().login();
  // The timer function has a different name on Android. It is removed after the login so that the
  // role alone has to do without it.
  host().remove(os() == Os::kAndroid ? "async_call" : "timer_once");
  const Spy role;
  gateway().set_player_info(parse(R"({"server_id":"s1","player_id":"7001","player_name":"Ada"})"), Value(),
                            role);
  settle();
  EXPECT_EQ(show(role.only()),
            R"([false,{"code":7000022,"msg":"tesh not init","type":"GET_PLAYER_TOKEN_FAIL"}])");
}

// The failure is the call's one answer: a token that the service brings once the game starts it later is not.
TEST_P(RoleWithoutProfileOrTimers, HearsNoLaterTokenAfterItsFailure) {
  game().with_tesh = false;
  game().login();
  const Spy role;
  gateway().set_player_info(parse(R"({"server_id":"s1","player_id":"7001","player_name":"Ada"})"), Value(),
                            role);
  settle();
  ASSERT_EQ(role.count(), 1u);
  // Starting the service and asking again does fetch a token, which lands in the session record
  // while the earlier callback stays at its one failure.
  use<Profile>().init();
  use<Profile>().re_get_player_token({});
  settle();
  EXPECT_TRUE(use<Session>().PLAYER_INFO.get()["player_token"].has_text());
  EXPECT_EQ(show(role.only()),
            R"([false,{"code":7000022,"msg":"tesh not init","type":"GET_PLAYER_TOKEN_FAIL"}])");
}

// The gateway started on its own, before the chain that registers the profile service: a role set meanwhile
// waits for its token, which comes once the chain starts the service.
TEST_P(RoleWithoutProfileOrTimers, WaitsForAProfileServiceThatTheChainWillStart) {
  game().configure();
  // Starts the gateway directly and leaves the rest of the chain to the call of `Init` below.
  // Until then the role gets neither a token nor a failure.
  gateway().init(Value(), game().listeners());
  settle();
  game().login();
  const Spy role;
  gateway().set_player_info(parse(R"({"server_id":"s1","player_id":"7001","player_name":"Ada"})"), Value(),
                            role);
  settle();
  EXPECT_EQ(role.count(), 0u);
  use<Init>().init();
  settle();
  EXPECT_EQ(show(role.only()), R"([true,{"type":"GET_PLAYER_TOKEN_SUCC"}])");
}

TEST_F(RoleChanges, TheRecordsAreReachedByName) {
  // Reaches the record by the text of a name, "USER_INFO.get" for instance, as a caller outside
  // C++ would.
  const auto user = [this](const char* function, Args args) {
    return call("quarvel_data_provider", concat("USER_INFO.", function), args).first();
  };
  const Spy changed = listen("qv_user_info_changed");
  user("set", {parse(R"({"uid":1,"guest":false})")});
  // Without arguments `get` hands out the very record that the topic carried; with `true` as
  // second argument it hands out another one.
  EXPECT_EQ(user("get", {}), changed.only()[0]);
  EXPECT_NE(user("get", {"", true}), changed.only()[0]);
  EXPECT_EQ(user("get", {"guest"}), false);
  EXPECT_EQ(user("get", {"guest", true}), true);
  // Changes a copy: the clone at the end still has uid 1. The update by name does reach the record
  // and adds the server.
  gateway().user_info().set("uid", 2);
  user("update", {"login", "s1", map()});
  EXPECT_EQ(show(user("clone", {})), R"({"guest":false,"server":"s1","uid":1})");
}

}  // namespace
}  // namespace vuvodez::test
