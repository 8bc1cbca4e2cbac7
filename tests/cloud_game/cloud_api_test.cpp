/*
 * Exercises the cloud API from static configuration and host initialisation through server
 * configuration and lock to starting, stopping and messaging, in its public-cloud and its
 * game-platform variant. The backend scripts what the services answer and the cloud SDK of the
 * sandbox what the host answers, while Spy objects record the callbacks. Answers arrive at a later
 * tick, so a test makes its calls, lets the work settle and then reads the spies, the host's calls
 * and the log. What one call leaves behind, such as a kept lock or a confirmed start, decides what
 * the next one does.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sandbox/backend/cdn_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class CloudApiTest : public SdkTestOn<Os::kAndroid> {
 protected:
  // The name counts at the first call alone: once a vendor is packaged, later calls return the API
  // without looking at it. A test that needs the game platform must therefore pass the name the
  // first time.
  CloudApi& api(std::string_view sdk_name = CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME) {
    if (!packaged_) {
      package_cloud_vendor(*this, map({{"game_product_id", "demo"}, {"cloud_game_id", 7}}), sdk_name);
      packaged_ = true;
      use<CloudConfig>().init_config({});
    }
    return use<CloudApis>().get();
  }
  std::vector<ChannelCall> host_calls(std::string_view code) { return cloud_channel(*this).calls(code); }
  // The empty download_rules leave the rules at their defaults, and is_show_btn is false so that a
  // test can see the splash setting arrive in CloudConfig.
  Value static_config() {
    return parse(R"({"cloud_sdk_config":{"app_params":{"app_key":"k1","app_secret":"s1"},
                     "download_rules":{},"splash_rules":{"is_show_btn":false}},"free_flow_open":true})");
  }

  bool packaged_ = false;
};

TEST_F(CloudApiTest, ThePublicCloudInitialisesLocksAndStartsWithItsOwnToken) {
  publish_static_config(*this, static_config());
  CloudApi& cloud = api();
  const Spy inited, configured, started;
  cloud.init(inited);
  settle();
  EXPECT_TRUE(inited.only()[0].truthy());
  ASSERT_EQ(host_calls("ASYNC_INIT_CLOUD_GAME").size(), 1u);
  // The 3200 is eight times the 400 that get_min_download_speed gives for this same static
  // configuration, the step from bytes to bits.
  EXPECT_TRUE(
      includes(host_calls("ASYNC_INIT_CLOUD_GAME")[0].params,
               R"({"cloud_game_id":7,"app_key":"k1","min_download_speed_bitps":3200,"is_over_sea":false})"));
  EXPECT_FALSE(use<CloudConfig>().get_is_splash_btn());

  cloud.request_cloud_config(configured);
  settle();
  EXPECT_EQ(show(configured.only()), "[true]");
  const Value token = backend().service<CloudService>().last_ulto[CloudService::kConfig];
  EXPECT_TRUE(includes(token, R"({"version":1,"ext_type":0,"ext":{"ga":""}})"));
  EXPECT_TRUE(token["ext"]["ut"].has_text());
  EXPECT_EQ(use<CloudConfig>().REMOTE_URLS, "https://res.cloud.example.com/game/");
  EXPECT_TRUE(includes(cloud.get_game_res_info(), R"({"size_bytes":"1048576","package_record_id":"0"})"));

  // Both starts are made before anything settles, so the second joins the first: one lock and one
  // host call, with both callbacks answered. The host gets the extra parameters of the first
  // start.
  cloud.start_game({}, started, map({{"is_manual_connect", true}}));
  cloud.start_game({}, started, {});
  settle();
  ASSERT_EQ(host_calls("ASYNC_START_CLOUD_GAME").size(), 1u);
  EXPECT_EQ(show(host_calls("ASYNC_START_CLOUD_GAME")[0].params),
            R"({"params":{"game_session":"session-1","resInfo":{"zone":"z1"},"token":"lock-token-1"},)"
            R"("sdk_ex_params":{"is_manual_connect":true},"start_mode":"mode_schedule"})");
  EXPECT_EQ(started.count(), 2u);
  EXPECT_EQ(show(started.last()), "[true]");
  const Value lock_token = backend().service<CloudService>().last_ulto[CloudService::kKesLock];
  // The time is fixed once and used for the tokens of both services; a token that read the clock
  // anew could differ here.
  EXPECT_EQ(lock_token["time"], token["time"]);  // One token time for the process.
  EXPECT_EQ(lock_token["ext"]["oi"], "open-1");
}

// The codes are the host's scripted answers to the question for the safe code, and an empty list
// means it succeeds. The field asked is the number of questions expected, and safe_code is nil
// where no code arrives.
struct CloudInstanceCase {
  std::string_view env;
  std::deque<int> codes;
  size_t asked;
  Value safe_code;
};

class CloudInstanceInitTest : public Fixture, public ::testing::WithParamInterface<CloudInstanceCase> {
 public:
  CloudInstanceInitTest() : Fixture(Os::kAndroid) {}
};

// A cloud instance asks the host for its safe code and initialises the streaming SDK without waiting for the
// answer; a failed answer is only logged, and the demo environment does not ask.
TEST_P(CloudInstanceInitTest, TakesItsSafeCodeFromTheHostWithoutWaitingForIt) {
  const CloudInstanceCase& item = GetParam();
  package_cloud_vendor(*this, map({{"cloud_game_mode", "cloud"}, {"cloud_env", item.env}}));
  use<CloudConfig>().init_config({});
  cloud_sdk(*this).start_up_params_codes = item.codes;
  use<Log>().open_log(true);
  const Spy inited;
  use<CloudApis>().get().init(inited);
  settle();
  // The initialisation succeeds in all three cases, also when the safe code is refused with 7001,
  // because it does not depend on that answer.
  EXPECT_TRUE(inited.only()[0].truthy());
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_GET_CGS_START_UP_PARAMS").size(), item.asked);
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_INIT_CLOUD_GAME").size(), 1u);
  EXPECT_EQ(use<Config>().get_config("cloudgame_safecode"), item.safe_code);
  // The failing case is the only one with scripted codes, so the log line is looked for there
  // alone.
  if (!item.codes.empty()) {
    EXPECT_EQ(logged("get start up params failed, code:7001, msg:start up params failed"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(, CloudInstanceInitTest,
                         ::testing::Values(CloudInstanceCase{"product", {}, 1, "safe-code-1"},
                                           CloudInstanceCase{"product", {7001}, 1, Value()},
                                           CloudInstanceCase{"test_demo", {}, 0, Value()}));

class PcCloudApiTest : public Fixture, public ::testing::WithParamInterface<std::string_view> {
 public:
  PcCloudApiTest() : Fixture(Os::kWindows) {}
};

// A PC has no cloud-play client: in either variant, what the API asks of it answers at a later tick.
TEST_P(PcCloudApiTest, TheClientsCallsAnswerThatAPcHasNone) {
  package_cloud_vendor(*this, map({{"game_product_id", "demo"}, {"cloud_game_id", 7}}), GetParam());
  use<CloudConfig>().init_config({});
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"app_params":{"app_key":"k1","app_secret":"s1"},
                                         "download_rules":{}}})"));
  CloudApi& cloud = use<CloudApis>().get();
  // A direct address names its own machine, so the start needs no lock from the cloud service and
  // the refusal can come from the client itself.
  const Value direct = map({{"remote_start_mode", "mode_ip"}, {"remote_ip", "10.0.0.1"}, {"remote_port", 9}});
  const Spy inited, started, stopped, sent;
  cloud.init(inited);
  cloud.start_game(direct, started, {});
  cloud.stop_game(stopped);
  cloud.send_msg("{}", sent, "12");
  // The sum is read before any time passes. A caller may still be setting up its own state when
  // the call returns, so even an immediate refusal has to wait for a tick.
  EXPECT_EQ(inited.count() + started.count() + stopped.count() + sent.count(), 0u) << "never inside the call";
  wait(Seconds(60));
  // The refusals differ in form: the initialisation names the channel operation, while the start
  // gives the same -1 with an empty message.
  EXPECT_EQ(show(inited.only()), R"([false,-1,"ASYNC_INIT_CLOUD_GAME is not supported on Windows"])");
  EXPECT_EQ(show(started.only()), R"([false,-1,""])");
  EXPECT_EQ(stopped.only()[0], false);
  EXPECT_EQ(sent.only()[0], false);
}

INSTANTIATE_TEST_SUITE_P(, PcCloudApiTest,
                         ::testing::Values(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME,
                                           CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME));

TEST_F(CloudApiTest, AStartAfterAConfirmedOneStopsFirstUnlessTheStreamAlreadyRan) {
  CloudApi& cloud = api();
  const Value direct = map({{"remote_start_mode", "mode_ip"}, {"remote_ip", "10.0.0.1"}, {"remote_port", 9}});
  const Spy started;
  cloud.start_game(direct, started, {});
  settle();
  // The host's 20002 says that the stream already ran and counts as a success for the caller. It
  // leaves no confirmed start behind, so of the three starts the second alone sends a stop, and
  // the third goes straight to the host.
  cloud_sdk(*this).start_codes = {20002};
  cloud.start_game(direct, started, {});
  settle();
  cloud.start_game(direct, started, {});
  settle();
  EXPECT_EQ(host_calls("ASYNC_STOP_CLOUD_GAME").size(), 1u);
  EXPECT_EQ(started.count(), 3u);
  for (const Values& call : started.calls()) EXPECT_EQ(show(call), "[true]");
  EXPECT_EQ(show(host_calls("ASYNC_START_CLOUD_GAME")[0].params["params"]), R"({"ip":"10.0.0.1","port":9})");
}

TEST_F(CloudApiTest, AFailedStartAnswersTheHostsMessageAndTheNextStartBeginsAgain) {
  CloudApi& cloud = api();
  // The one scripted code is used up by the first start, so the start made inside the callback
  // succeeds.
  cloud_sdk(*this).start_codes = {10086};
  const Value direct = map({{"remote_start_mode", "mode_ip"}, {"remote_ip", "10.0.0.1"}, {"remote_port", 9}});
  const Spy started;
  // A caller that starts again inside its callback reaches the host.
  cloud.start_game(direct, [&](bool succ) { cloud.start_game(direct, started, {}); }, {});
  settle();
  EXPECT_EQ(host_calls("ASYNC_START_CLOUD_GAME").size(), 2u);
  EXPECT_EQ(show(started.only()), "[true]");
}

// The callers hear of a start before its return statistic goes out, on success and on failure alike.
TEST_F(CloudApiTest, TheStartsCallersAnswerBeforeItsReturnStatistic) {
  CloudApi& cloud = api();
  Analytics analytics(*this);
  const Value direct = map({{"remote_start_mode", "mode_ip"}, {"remote_ip", "10.0.0.1"}, {"remote_port", 9}});
  // One code for each pass of the loop: the first start succeeds and the second fails.
  cloud_sdk(*this).start_codes = {0, 5003001};
  for (const char* caller : {"caller_heard_success", "caller_heard_failure"}) {
    cloud.start_game(direct, [&, caller](Args) { use<CloudStat>().stat_action(caller); }, {});
    settle();
    // Stopping here lets the second start begin afresh, without the first one still standing.
    cloud.stop_game({});
    settle();
  }
  std::string order;
  // The events are kept in the order in which they went out and narrowed to two kinds: the action
  // sent from inside the callback and the start's return statistic. The callback's action carries
  // no result and so reads as nil.
  for (const Value& event : analytics.all()) {
    const Value action = event["params"]["action"];
    if (action == "link_cloud_request_return" || action.text().starts_with("caller_heard")) {
      order += concat(action, ":", event["params"]["result"], " ");
    }
  }
  EXPECT_EQ(order,
            "caller_heard_success:nil link_cloud_request_return:true "
            "caller_heard_failure:nil link_cloud_request_return:false ");
}

TEST_F(CloudApiTest, FailuresAreLoggedWithTheirCodeAndMessage) {
  // A failed static configuration, then a failed host initialisation, then a failed start.
  publish_static_config(*this, {});
  CloudApi& cloud = api();
  use<Log>().open_log(true);
  const Spy inited, started;
  cloud.init(inited);
  settle();
  EXPECT_EQ(logged(concat("static config failed, code:", CLOUD_GAME_ERROR_CODES::CLOUD_STATIC_CONFIG_INVALID,
                          ", msg:config is empty")),
            1);
  EXPECT_EQ(show(inited.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::CLOUD_STATIC_CONFIG_INVALID, ",\"config is empty\"]"));
  // The failed configuration is not kept: the second init asks again and gets as far as the host,
  // whose own failure is then passed on with its code and message.
  publish_static_config(*this, static_config());
  cloud_sdk(*this).init_codes = {7002};
  cloud.init(inited);
  settle();
  EXPECT_EQ(show(inited.last()), R"([false,7002,"init failed"])");
  EXPECT_EQ(logged("code:7002, msg:init failed"), 1);
  cloud_sdk(*this).start_codes = {5003001};
  // With a direct address the start still reaches the host after the failed initialisation, so the
  // code answered is the start's own and not 7002.
  cloud.start_game(map({{"remote_start_mode", "mode_ip"}, {"remote_ip", "10.0.0.1"}, {"remote_port", 9}}),
                   started, {});
  settle();
  EXPECT_EQ(show(started.only()), R"([false,5003001,"start failed"])");
  EXPECT_EQ(logged("code:5003001, msg:start failed"), 1);
}

TEST_F(CloudApiTest, TheSecretsOfTheStaticConfigurationNeverReachTheLog) {
  publish_static_config(*this, parse(R"({"cloud_sdk_config":{"app_params":{"app_key":"k1",
      "app_secret":"app-secret-9","hw_qos_appkey":"q1","hw_qos_appsecret":"qos-secret-9"}},
      "mobileAuth":{"authSDKSecret":"auth-secret-9"}})"));
  CloudApi& cloud = api();
  use<Log>().open_log(true);
  // The debug level brings the most detailed lines into the log, those in which a token or a
  // configuration would most likely be written out.
  use<Log>().set_log_level(static_cast<int>(LogLevel::kDebug));
  const Spy inited, started;
  cloud.init(inited);
  settle();
  EXPECT_TRUE(inited.only()[0].truthy());
  cloud.start_game({}, started, {});
  settle();
  EXPECT_EQ(show(started.only()), "[true]");
  // The secret has really gone to the host, so its absence from the log is not due to a run that
  // did not use it.
  EXPECT_EQ(show(cloud_channel(*this).calls("ASYNC_INIT_CLOUD_GAME")[0].params["app_secret"]),
            R"("app-secret-9")");
  // Zero matches for a secret would mean nothing in an empty log.
  EXPECT_GT(logged("build_ulto_token"), 0);  // The debug lines are written.
  // Three of these come from the static configuration, and the last is the token that the lock
  // hands to the start.
  for (const std::string_view secret : {"app-secret-9", "qos-secret-9", "auth-secret-9", "lock-token-1"}) {
    EXPECT_EQ(logged(secret), 0) << secret;
  }
}

// A failed server config is logged once, with its service, code and message, by either variant.
TEST_F(CloudApiTest, AFailedServerConfigOfThePublicCloudIsLogged) {
  backend().script(CloudService::kConfig, Response::failure(500));
  const Spy configured;
  api().request_cloud_config(configured);
  // The log may be opened after the request, because the failure comes in during settle and is
  // written then.
  use<Log>().open_log(true);
  settle();
  EXPECT_FALSE(configured.only()[0].truthy());
  EXPECT_EQ(logged("cloud.config.check failed, code:"), 1);
}

TEST_F(CloudApiTest, AFailedServerConfigOfTheGamePlatformIsLoggedOnce) {
  // In this variant the server configuration is obtained by the lock service, so the failure is
  // scripted for the lock and logged under its name.
  backend().script(CloudService::kLock, Response::failure(500));
  const Spy configured;
  api(CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME).request_cloud_config(configured);
  use<Log>().open_log(true);
  settle();
  EXPECT_FALSE(configured.only()[0].truthy());
  EXPECT_EQ(logged("cloud.resource.lock failed, code:"), 1);
  // The shorter text matches a failure line of whichever service, so a second line about the same
  // failure from another layer would show here.
  EXPECT_EQ(logged("failed, code:"), 1);
}

// The game-platform lock has no name overseas: its refusal is a failure like any other, and logged as one.
TEST_F(CloudApiTest, TheGamePlatformsServerConfigOverseasFailsAndIsLogged) {
  publish_static_config(*this, static_config());
  CloudApi& cloud = api(CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME);
  // The setting has to stand before init runs, and the assertion after it confirms that the API
  // really works as overseas before the failure is judged.
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  cloud.init(Spy());
  settle();
  ASSERT_TRUE(cloud.is_oversea());
  const Spy configured;
  use<Log>().open_log(true);
  cloud.request_cloud_config(configured);
  settle();
  EXPECT_FALSE(configured.only()[0].truthy());
  EXPECT_EQ(logged("cloud.resource.lock failed, code:"), 1);
}

// Overseas, a CDN configuration that names no edge centre leaves the edge base unset, so the cloud services
// go to the account centre's own domain.
TEST_F(CloudApiTest, OverseasACdnConfigurationWithoutAnEdgeCentreLeavesTheCentresDomain) {
  publish_static_config(*this, static_config());
  CloudApi& cloud = api();
  use<Init>().config(
      "demo", map({{"overseas", true}, {"server_domain", "games.example.org"}, {"publish_area", "sg"}}));
  // The edge centre is taken out of each entry of the served document before init_config fetches
  // it, so no region can supply one.
  for (const Value& entry : backend().service<CdnService>().document()["quarvel-config"].items()) {
    entry.set("edge_center", Value());
  }
  use<CdnConfig>().init_config([] {});
  settle();
  // The configuration did arrive. Without this check the account domain below could just as well
  // come from a failed fetch.
  ASSERT_TRUE(use<CdnConfig>().get_current_cdn_config().is_table());
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  cloud.init(Spy());
  settle();
  ASSERT_TRUE(cloud.is_oversea());
  const Spy configured;
  cloud.request_cloud_config(configured);
  settle();
  EXPECT_EQ(show(configured.only()), "[true]");
  const std::vector<Request> sent = backend().requests("cloud.config.check");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().host, "account.example.com");
}

// The variant is named by the first entry that offers cloud play, even when that entry names none.
TEST_F(CloudApiTest, TheFirstEntryWithTheAbilityChoosesTheVariant) {
  // This entry is added before package_cloud_vendor adds its own, which makes it the first that
  // offers cloud play. Its name is erased, so the choice has to fall to what an entry without a
  // name stands for, not to the name of the second entry.
  host().service<SamplePackage>().add_sdk("", {"CLOUD_GAME"}).erase("name");
  package_cloud_vendor(*this, map({{"game_product_id", "demo"}}));
  use<CloudConfig>().init_config({});
  publish_static_config(*this, static_config());
  use<CloudApis>().get().init(Spy());
  settle();
  ASSERT_EQ(host_calls("ASYNC_INIT_CLOUD_GAME").size(), 1u);
  // The play_config entry of the parameters is the sign by which the test tells which variant has
  // initialised the host.
  EXPECT_TRUE(host_calls("ASYNC_INIT_CLOUD_GAME")[0].params.has("play_config"));
}

// Overseas the token carries the advertising id, which the host is asked for once an installation: a server
// config and a lock that build their tokens at once share the one answer.
class CloudTokenTest : public CloudApiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudTokenTest, TokensBuiltAtOnceAskTheHostForTheAdvertisingIdAsOftenAsOneAfterTheOther) {
  const bool at_once = GetParam();
  publish_static_config(*this, static_config());
  CloudApi& cloud = api();
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  cloud.init(Spy());
  settle();
  // While the host's reply is held, both tokens of the run at once are being built without an id.
  // Each must wait for the same question and not put one of its own.
  host().hold_replies("GET_GOOGLE_ADVERTISING_ID");
  const Spy configured, started;
  cloud.request_cloud_config(configured);
  // In the other run the first token is completed here, and the later start has to find the id
  // already stored.
  if (!at_once) {
    host().release_replies("GET_GOOGLE_ADVERTISING_ID");
    settle();
  }
  cloud.start_game({}, started, {});
  settle();
  host().release_replies("GET_GOOGLE_ADVERTISING_ID");
  settle();
  // Besides the variant's one question, the overseas request road asks once of its own.
  EXPECT_EQ(host().calls("GET_GOOGLE_ADVERTISING_ID").size(), 2u);
  // Sharing an answer must not lose a caller or call it twice: the server configuration and the
  // start each answer once.
  EXPECT_EQ(configured.count(), 1u);
  EXPECT_EQ(started.count(), 1u);
}
INSTANTIATE_TEST_SUITE_P(, CloudTokenTest, ::testing::Bool());

TEST_F(CloudApiTest, TheStartWithoutJoiningIsExported) {
  api();
  const Spy started;
  // The mode is passed as an argument of its own here and not as remote_start_mode inside the
  // record, and the host gets remote_ip and remote_port under the shorter names ip and port.
  call("cloud_game.base_cloud_game_api", "check_start_game",
       {"mode_ip", map({{"remote_ip", "10.0.0.2"}, {"remote_port", 7}}), started,
        map({{"is_manual_connect", true}})});
  settle();
  EXPECT_EQ(show(started.only()), "[true]");
  const std::vector<ChannelCall> starts = host_calls("ASYNC_START_CLOUD_GAME");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(
      show(starts[0].params),
      R"({"params":{"ip":"10.0.0.2","port":7},"sdk_ex_params":{"is_manual_connect":true},"start_mode":"mode_ip"})");
}

TEST_F(CloudApiTest, AStaticConfigurationWithoutConfigFailsAndIsAskedAgain) {
  publish_static_config(*this, {});
  CloudApi& cloud = api();
  const Spy first, second;
  cloud.request_cloud_static_config(first);
  settle();
  EXPECT_EQ(show(first.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::CLOUD_STATIC_CONFIG_INVALID, ",\"config is empty\"]"));
  // A failed configuration must not be remembered as the answer, or the second request would
  // repeat the first one's error.
  publish_static_config(*this, static_config());
  const Spy observer;
  cloud.observer_cloud_static_config_refresh(observer);
  // The same observer registered twice is held once, so a single refresh calls it once.
  cloud.observer_cloud_static_config_refresh(observer);
  cloud.request_cloud_static_config(second);
  settle();
  EXPECT_EQ(show(second.only()), "[true]");
  EXPECT_EQ(observer.count(), 1u);
  // The published download_rules are empty, so 400 is the value used when the rules name none.
  EXPECT_EQ(cloud.get_min_download_speed(), 400);
  // A skip time of the static configuration that is no finite number counts as 0, as through the setter.
  cloud._cache_cloud_static_config(
      map({{"skip_time_before_restrict_check_sec", std::numeric_limits<double>::infinity()}}));
  // Infinity would put the restriction check off for good, so it becomes 0 and nothing is skipped.
  EXPECT_EQ(cloud.get_server_skip_time_before_restrict_check_sec(), 0);
}

TEST_F(CloudApiTest, TheGamePlatformKeepsTheLockOfItsServerConfigForOneStart) {
  CloudApi& cloud = api(CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME);
  const Spy configured, started;
  cloud.request_cloud_config(configured);
  settle();
  EXPECT_EQ(show(configured.only()), "[true]");
  // This variant keeps no server configuration data and uses a skip time of 30, although its
  // request has succeeded.
  EXPECT_EQ(show(cloud.get_server_config_data()), "{}");
  EXPECT_EQ(cloud.get_server_skip_time_before_restrict_check_sec(), 30);
  EXPECT_EQ(backend().requests(CloudService::kLock).size(), 1u);

  cloud.start_game({}, started, {});
  settle();
  // The first start spends the lock taken by request_cloud_config, so the service has still been
  // asked once. The second start finds no kept lock and takes a new one, which makes two requests.
  EXPECT_EQ(backend().requests(CloudService::kLock).size(), 1u);
  EXPECT_EQ(show(host_calls("ASYNC_START_CLOUD_GAME")[0].params["params"]),
            R"({"schedule_id":"schedule-2","token":"lock-token-2"})");
  cloud.start_game({}, started, {});
  settle();
  EXPECT_EQ(backend().requests(CloudService::kLock).size(), 2u);
  EXPECT_EQ(started.count(), 2u);
  EXPECT_EQ(show(started.last()), "[true]");
}

TEST_F(CloudApiTest, SendingNeedsAMessageAndPassesTheHostsFailure) {
  CloudApi& cloud = api();
  const Spy refused, sent;
  // An empty message is refused by the API itself, yet the answer still waits for a tick like that
  // of a message that was sent.
  cloud.send_msg("", refused, "1");
  EXPECT_EQ(refused.count(), 0u) << "never inside the call";
  cloud_sdk(*this).send_failures = {501};
  cloud.send_msg("{}", sent, "12");
  settle();
  EXPECT_EQ(show(refused.only()), concat("[false,", CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID,
                                         ",\"send_msg failed, message is nil!\"]"));
  // A host failure carries the message id as its fourth value, so a caller with several messages
  // under way knows which one failed.
  EXPECT_EQ(show(sent.only()), R"([false,501,"send failed","12"])");
}

TEST_F(CloudApiTest, EachMessageReachesTheHostInARecordOfItsOwnEntries) {
  CloudApi& cloud = api();
  const Spy sent;
  cloud.send_msg("first", sent, "1");
  cloud.send_msg("no id", sent, {});
  cloud.send_msg("third", sent, "3");
  // The failure is set between two sends and strikes the fourth message alone. The host therefore
  // takes each message within the call, and just the answers wait for settle.
  cloud_sdk(*this).send_failures = {501};
  cloud.send_msg("refused", sent, "4");
  cloud.send_msg("fifth", sent, 5);
  settle();
  std::vector<std::string> records;
  // The host records the asynchronous calls of the channels under one command, so the type inside
  // the record picks out the messages.
  for (const Values& call : host().calls("ZUVOZE_ASYNC_CALL")) {
    if (call[0]["type"] == "ASYNC_SEND_MSG") records.push_back(json::encode(call[0]).value_or(""));
  }
  // The second record has no msg_id at all, neither a null nor the "1" of the message before it,
  // and the third has its own again. The id 5 stays a number where the others are text, and the
  // entries keep one order.
  EXPECT_EQ(records, (std::vector<std::string>{
                         R"({"msg":"first","msg_id":"1","channel":"CLOUD_GAME","type":"ASYNC_SEND_MSG"})",
                         R"({"msg":"no id","channel":"CLOUD_GAME","type":"ASYNC_SEND_MSG"})",
                         R"({"msg":"third","msg_id":"3","channel":"CLOUD_GAME","type":"ASYNC_SEND_MSG"})",
                         R"({"msg":"refused","msg_id":"4","channel":"CLOUD_GAME","type":"ASYNC_SEND_MSG"})",
                         R"({"msg":"fifth","msg_id":5,"channel":"CLOUD_GAME","type":"ASYNC_SEND_MSG"})"}));
  std::string answers;
  for (const Values& answer : sent.calls()) answers += show(answer);
  EXPECT_EQ(answers, R"([true][true][true][false,501,"send failed","4"][true])");
}

// The host's reply is read as its record would be: only a code of 0 is a success, the last of two equal keys
// counts, and a reply that is no sound record fails naming nothing. A message id that JSON cannot carry never
// reaches the host.
TEST_F(CloudApiTest, AHostsReplyIsReadAsItsRecordWouldBe) {
  CloudApi& cloud = api();
  use<Log>().open_log(true);
  // The replies in turn: a plain success; two bodies, of which the last gives the message while
  // the msg_id of the first is lost; a code that is the text "0" and so no success; two codes, of
  // which the last is 0. The remaining four are an array, an object with text after it, plain text
  // and nothing, and they fail with three nulls.
  const std::vector<std::string> replies = {
      R"({"code":0,"body":{"x":1}})",
      R"({"code":2,"body":{"error_msg":"e","fail_data":{"msg_id":"9"}},"body":{"error_msg":"last"}})",
      R"({"code":"0"})",
      R"({"code":1,"code":0})",
      R"([{"code":0}])",
      R"({"code":0} x)",
      "not json",
      ""};
  size_t next = 0;
  host().async_command("ZUVOZE_ASYNC_CALL", [&](const Command&, Reply reply) {
    // The replies are given out in order, and at() throws if a ninth call arrives, so neither of
    // the two unsendable messages can slip through to the host unnoticed.
    reply.values(Values{Value(replies.at(next++)), ""});
  });
  const Spy sent;
  for (size_t i = 0; i < replies.size(); ++i) cloud.send_msg("m", sent, "1");
  // A callback and a NaN have no form in JSON. Their two answers come last and fail with nulls,
  // which makes ten answers for eight replies.
  cloud.send_msg("m", sent, Callback([] {}));
  cloud.send_msg("m", sent, std::nan(""));
  settle();
  // Exactly the eight sendable messages have used up a reply.
  EXPECT_EQ(next, replies.size());
  std::string answers;
  for (const Values& answer : sent.calls()) answers += show(answer);
  EXPECT_EQ(answers,
            R"([true][false,2,"last",null][false,"0",null,null][true])"
            R"([false,null,null,null][false,null,null,null][false,null,null,null][false,null,null,null])"
            R"([false,null,null,null][false,null,null,null])");
  EXPECT_EQ(logged("ZUVOZE_ASYNC_CALL CLOUD_GAME ASYNC_SEND_MSG refused: JSON cannot carry its parameters"),
            2);
}

// The usual success replies are known by their bytes; a text that only starts or nearly reads like one is
// read as any other reply.
TEST_F(CloudApiTest, TheUsualSuccessRepliesAreKnownOnlyByAllTheirBytes) {
  CloudApi& cloud = api();
  // The first two are the usual texts. An added brace spoils the record and fails with nulls, but
  // a trailing space is still sound JSON and succeeds. The code 1 fails with its code, while a
  // list as body and a code of 0.0 both count as success, because the number equals 0.
  const std::vector<std::string> replies = {
      R"({"code":0,"body":{}})",  R"({"code":0})",           R"({"code":0,"body":{}}})", R"({"code":0}})",
      R"({"code":0,"body":{}} )", R"({"code":1,"body":{}})", R"({"code":0,"body":[]})",  R"({"code":0.0})"};
  size_t next = 0;
  host().async_command("ZUVOZE_ASYNC_CALL", [&](const Command&, Reply reply) {
    reply.values(Values{Value(replies.at(next++)), ""});
  });
  const Spy sent;
  for (size_t i = 0; i < replies.size(); ++i) cloud.send_msg("m", sent, "1");
  settle();
  std::string answers;
  for (const Values& answer : sent.calls()) answers += show(answer);
  EXPECT_EQ(answers, R"([true][true][false,null,null,null][false,null,null,null])"
                     R"([true][false,1,null,null][true][true])");
}

TEST_F(CloudApiTest, TheHomeMarketNeedsBusinessParamsForALock) {
  // The host's initialisation succeeds but returns no business parameters, and a lock in the home
  // market cannot be asked for without them. The start ends there, before the host is told to
  // start.
  cloud_sdk(*this).init_body = map({{"debuggable", "false"}});
  CloudApi& cloud = api();
  use<Log>().open_log(true);
  const Spy started;
  cloud.start_game({}, started, {});
  settle();
  EXPECT_EQ(show(started.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::KESYUN_BIZ_PARAMS_INVALID, ",\"biz params invalid\"]"));
  EXPECT_TRUE(host_calls("ASYNC_START_CLOUD_GAME").empty());
  EXPECT_EQ(logged(concat("start game failed, code:", CLOUD_GAME_ERROR_CODES::KESYUN_BIZ_PARAMS_INVALID,
                          ", msg:biz params invalid")),
            1);
}

TEST_F(CloudApiTest, AFailedSecondInitialisationForALockAnswersItsMessageAsText) {
  cloud_sdk(*this).init_body = map({{"debuggable", "false"}});
  CloudApi& cloud = api();
  const Spy inited, started;
  cloud.init(inited);
  settle();
  // The first initialisation has left no business parameters, so the start initialises once more
  // to get them. The code set here strikes that second attempt, and the caller hears the host's
  // 7003 instead of the error for invalid parameters.
  cloud_sdk(*this).init_codes = {7003};
  cloud.start_game({}, started, {});
  settle();
  EXPECT_EQ(show(started.only()), R"([false,7003,"init failed"])");
  EXPECT_TRUE(host_calls("ASYNC_START_CLOUD_GAME").empty());
}

TEST_F(CloudApiTest, EveryStoredValueCanBeReplacedAndReadBackThroughTheBridge) {
  api(CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME);
  constexpr std::string_view kApi = "cloud_game.base_cloud_game_api";
  // Each name makes two exported functions, one with set_ and one with get_ in front, so a renamed
  // export fails here under its record's name.
  const std::vector<std::string> records = {
      "server_config_data",    "game_res_info",         "sdk_config", "instant_config", "server_play_configs",
      "server_restrict_rules", "server_schedule_config"};
  for (const std::string& name : records) {
    const Value given = map({{"min_fps", 20}, {"of", name}});
    call(kApi, "set_" + name, {given});
    EXPECT_EQ(show(call(kApi, "get_" + name).first()), show(given)) << name;
  }
  const std::string skip = "server_skip_time_before_restrict_check_sec";
  // A number is stored as it is, fraction included, while the text "30" is not read as a number
  // and counts as 0, just as nil does. Reading back with -1 as the fallback separates a stored 0
  // from an answer that is no number.
  const std::vector<std::pair<Value, double>> seconds = {{12.5, 12.5}, {"30", 0}, {Value(), 0}};
  for (const auto& [given, stored] : seconds) {
    call(kApi, "set_" + skip, {given});
    EXPECT_EQ(call(kApi, "get_" + skip).first().number_or(-1), stored) << show(given);
  }
}

}  // namespace
}  // namespace vuvodez::test
