/*
 * Runs the free mobile data flow against a sandbox carrier SDK and a sandbox free-data service,
 * from network type and login to the pay type, the download type and the download host. A flow
 * test sets the carrier and the network, loads the static configuration with the observers
 * registered, logs in, then presses buttons on the page that shows and reads what the spies
 * collected. Further tests drive the carrier wrapper, its result poll and the page queue by
 * themselves. Many answers come at a later tick, so settle() or wait() stands between an action
 * and its check.
 */
#include "sandbox/backend/free_data_service.h"
#include "sandbox/host/channels/kes_datapkg_sdk.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/cloud_game/download_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/asset_download_default.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/free_flow/free_flow_ui.h"
#include "vuvodez/cloud_game/free_flow/vuvodez_free_flow.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/app_events.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/carrier/kes_datapkg.h"

namespace vuvodez::test {
namespace {

// The masked number that the sandbox carrier reports; its login token is "token-for-" followed by
// this text. The vendor looks up orders, eligibility and protocol by mask, so a test that plants
// an order or a free number for this phone must use the same text.
constexpr std::string_view kMask = "189****0001";
// Network types as change_network() takes them. The spies print pay types with the same digits,
// but those mean something else: "[1]" is FREE, also on mobile data with a received package, and
// "[2]" is PAY.
constexpr int kWifi = 1, kMobile = 2;

// Builds the message a page sends when a button is pressed; button("back") gives btn_id "back".
// The channel must be "cloud_game": the same message with another "chl" is ignored, as a test of
// the pages below shows.
std::string button(std::string_view id) {
  return concat(R"({"chl":"cloud_game","type":"btn_click_event","params":{"btn_id":")", id, R"("}})");
}

// The record of the free-data page that shows.
Value dialog_of(Fixture& fixture) { return Page(fixture).startup_data()["init_params"]["dialog_info"]; }

// Presses a button of the page that shows, and lets the next page come.
void press(Fixture& fixture, std::string_view id) {
  // The page is looked up anew at each press, so the message goes to the page showing now, not to
  // one from an earlier step.
  Page(fixture).post(button(id));
  fixture.wait(Seconds(1));
}

// Publishes the cloud static configuration and loads it with the free-data state listening, after the
// network monitor has started as at the gateway's start.
void load_static_config(Fixture& fixture, bool open) {
  fixture.use<AppEvents>();
  fixture.use<Sysinfo>().network_monitor_start();
  publish_static_config(
      fixture,
      map({{"free_flow_open", open},
           {"mobileAuth", "auth-secret-1"},
           {"free_flow", map({{"productId", "p-1"}, {"xgipAppId", "x-1"}, {"dataPkgName", "15G"}})}}));
  // The state must listen before the configuration is requested, or it would miss the switch and
  // the package data that arrive with it.
  fixture.use<CloudFreeDataPkg>().init();
  fixture.use<CloudApis>().get().request_cloud_static_config(Spy());
  fixture.settle();
}

// A successful account acquire.
void log_in(Fixture& fixture) {
  // The user comes first and the topic second: the login starts the flow, and its requests carry
  // uid as accountId and ptoken as qkToken.
  fixture.use<Gateway>().set_user_info(map({{"uid", "u-1"}, {"ptoken", "qk-token-1"}}));
  fixture.use<Topics>().publish(topic::quarvel::ACQUIRE);
  fixture.settle();
}

// A device on the public cloud whose static configuration turns the free-data package on or off.
class FreeDataTest : public SdkTestOn<Os::kAndroid> {
 protected:
  KesDataPkgSdk& carrier() { return host().service<KesDataPkgSdk>(); }
  FreeDataService& service() { return backend().service<FreeDataService>(); }
  CloudFreeDataPkg& state() { return use<CloudFreeDataPkg>(); }
  void network(int type) { host().service<DeviceService>().change_network(type); }

  // Loads the cloud static configuration with the observers of the free-data state listening.
  void load_config(bool open) {
    use<AppEvents>();
    use<Sysinfo>().network_monitor_start();  // As the gateway's start does.
    package_cloud_vendor(*this, map({{"game_product_id", "demo"}, {"cloud_game_id", 7}}));
    use<CloudConfig>().init_config({});
    publish_static_config(
        *this,
        map({{"free_flow_open", open},
             {"mobileAuth", "auth-secret-1"},
             {"free_flow", map({{"productId", "p-1"}, {"xgipAppId", "x-1"}, {"dataPkgName", "15G"}})}}));
    // The same spy is registered twice and must still be called once per change; the first test
    // proves it by reading a single "[2]" with only().
    state().register_data_pay_type_changed_cb(pay_types_);
    state().register_data_pay_type_changed_cb(pay_types_);
    state().register_receive_data_pkg_over_cb(receive_over_);
    // All observers are registered by now, so a change caused by the configuration itself would
    // reach the spies too.
    state().init();
    use<CloudApis>().get().request_cloud_static_config(Spy());
    settle();
  }
  // A successful account acquire.
  void log_in() {
    use<Gateway>().set_user_info(map({{"uid", "u-1"}, {"ptoken", "qk-token-1"}}));
    use<Topics>().publish(topic::quarvel::ACQUIRE);
    settle();
  }
  // Presses a button of the page that shows, and lets the next page come.
  void press(std::string_view id) {
    Page(*this).post(button(id));
    wait(Seconds(1));
  }
  std::string showing() { return Page(*this)->url(); }
  Value dialog() { return Page(*this).startup_data()["init_params"]["dialog_info"]; }

  // pay_types_ collects the new pay type at each change. receive_over_ collects one boolean at the
  // end of a receiving flow: true when the number has the package, false when the flow ended
  // without it. Both keep their calls through the whole test, so a check that counts from a later
  // point needs clear() first.
  Spy pay_types_, receive_over_;
};

// With free_flow_open false no login is needed: the pay type follows the network at once. Going
// from Wi-Fi to mobile data gives pay type 2 and PAID_4G.
TEST_F(FreeDataTest, WithTheSwitchOffNetworkChangesSetThePayTypeAndOpenNoPage) {
  // Before any configuration the pay type already reads FREE while the download type is still
  // UNKNOWN, so the two must not be derived from each other.
  EXPECT_EQ(state().get_current_data_pay_type(), DATA_PAY_TYPE::FREE);
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::UNKNOWN);
  load_config(false);
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::WIFI);
  network(kMobile);
  settle();
  EXPECT_EQ(show(pay_types_.only()), "[2]");  // Held once.
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::PAID_4G);
  EXPECT_TRUE(opened_urls(*this).empty());
  Spy entered;
  // Even for a China Telecom number the splash check lets the caller in inside the call and opens
  // no page while the switch is off.
  carrier().carrier = "CTCC";
  state().check_and_show_ctcc_splash(entered);
  EXPECT_EQ(entered.count(), 1u);
}

// With the switch on, a network change before the first login is held back. The login then ends
// the flow with false, as the sandbox has no China Telecom carrier set here, and sets PAY. After
// that a change to Wi-Fi takes effect without another login.
TEST_F(FreeDataTest, WithTheSwitchOnNothingMovesBeforeTheFirstLoginHasEnded) {
  load_config(true);
  network(kMobile);
  settle();
  EXPECT_EQ(pay_types_.count(), 0u);
  log_in();  // Mobile data of another carrier.
  EXPECT_EQ(show(receive_over_.only()), "[false]");
  EXPECT_EQ(state().get_current_data_pay_type(), DATA_PAY_TYPE::PAY);
  network(kWifi);
  settle();
  EXPECT_EQ(show(pay_types_.last()), "[1]");
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::WIFI);
}

TEST_F(FreeDataTest, AnEligibleChinaTelecomNumberReceivesThePackageAndDownloadsFromTheZeroRatedHost) {
  // The log has to be open from the start, since the search for secrets near the end means nothing
  // unless the flow has written its lines.
  use<Log>().open_log(true);
  carrier().carrier = "CTCC";
  network(kMobile);
  load_config(true);
  Spy entered;
  // On China Telecom mobile data the splash page does open, and the caller is let in by the button
  // and not before.
  state().check_and_show_ctcc_splash(entered);
  settle();
  EXPECT_EQ(entered.count(), 0u);
  press("1");
  EXPECT_EQ(entered.count(), 1u);

  Analytics analytics(*this);
  log_in();
  EXPECT_EQ(showing(), "file:///android_asset/demo/js/cloud_game/traffic.html");
  // includes() compares a part of the record, so other fields may stand beside these. The page
  // puts the protocol's name between 《 and 》.
  EXPECT_TRUE(
      includes(dialog(), R"({"scene":"user_auth","data":{"phoneMask":"189****0001","dataPkgName":"15G"},
      "ext_info":{"mobile_agreement":{"name":"《天翼账号服务条款》"}}})"));
  press("1");
  EXPECT_EQ(dialog()["scene"], "loading");
  press("1");  // Waits in the background: the poll goes on every 60 s.
  // press() has already waited a second, so 60 s have gone at the next check and 62 s after the
  // wait that follows it. By then the second result request has found the order done. The flow
  // still reports nothing until the success page is pressed.
  wait(Seconds(59));
  EXPECT_EQ(receive_over_.count(), 0u);
  wait(Seconds(2));
  EXPECT_EQ(dialog()["scene"], "receive_success");
  press("1");
  EXPECT_EQ(show(receive_over_.only()), "[true]");
  EXPECT_EQ(state().get_current_data_pay_type(), DATA_PAY_TYPE::FREE);
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::FREE_4G);
  EXPECT_EQ(carrier().configs.size(), 1u);
  // The secret goes to the carrier SDK but must stay out of the analytics, where just the product
  // and app ids of the same configuration appear.
  EXPECT_TRUE(includes(carrier().configs[0], R"({"auth_secret":"auth-secret-1","productId":"p-1"})"));
  EXPECT_TRUE(includes(analytics.action("free_flow_init"), R"({"productId":"p-1","xgipAppId":"x-1"})"));
  EXPECT_FALSE(includes(analytics.action("free_flow_init"), R"({"auth_secret":"auth-secret-1"})"));

  Spy exchanged;
  // The carrier is asked for the bare lower-case host. The answer keeps the path as it was
  // written, with "%2F" still escaped, and drops the port, the query and the fragment:
  // "RES.Cloud.example.com:8443/game/a%2Fb/?x=1#top" becomes
  // "zr-res.cloud.example.com/game/a%2Fb/".
  state().exchange_download_host("https://RES.Cloud.example.com:8443/game/a%2Fb/?x=1#top", exchanged);
  settle();
  EXPECT_EQ(show(exchanged.only()), R"([true,"https://zr-res.cloud.example.com/game/a%2Fb/"])");
  EXPECT_TRUE(includes(carrier().exchanges.at(0), R"({"cdn_host":["res.cloud.example.com"],"operator":"ct",
      "receipt":"receipt-1","xgip_token":"xgip-1"})"));
  // "token-for-" is the prefix of the sandbox's login tokens, so it finds the token of whatever
  // number was used.
  for (const std::string_view secret : {"auth-secret-1", "token-for-", "qk-token-1", "receipt-1", "xgip-1"}) {
    EXPECT_EQ(logged(secret), 0) << secret;
  }

  // Paid Wi-Fi and back: the exchange has worked, so only the pay type moves and the notice shows.
  network(kWifi);
  settle();
  // Drops the "[true]" of the first flow, so that the count below tells whether the network change
  // started another one.
  receive_over_.clear();
  network(kMobile);
  settle();
  EXPECT_EQ(receive_over_.count(), 0u);
  EXPECT_EQ(show(pay_types_.last()), "[1]");
  EXPECT_EQ(analytics.actions("free_flow_toast").size(), 2u);
}

TEST_F(FreeDataTest, AnOrderInProgressIsFollowedToItsEndAndOnlyLoginsAskTheServiceAgain) {
  carrier().carrier = "CTCC";
  network(kMobile);
  load_config(true);
  // The service would refuse a new package, yet it holds an order for this mask. The flow must
  // look for the order before it judges eligibility; it then ends in success without a single
  // receive request.
  service().eligible = false;
  service().ordering_number = std::string(kMask);
  Analytics analytics(*this);
  log_in();
  EXPECT_TRUE(
      includes(analytics.action("free_flow_has_ordering_order"), R"({"result":true,"order_id":"order-1"})"));
  wait(Seconds(1));
  EXPECT_EQ(dialog()["scene"], "loading");  // No consent: the order was placed earlier.
  wait(Seconds(11));  // The order succeeds at its second result request, 10 s after the first.
  EXPECT_EQ(dialog()["scene"], "receive_success");
  press("1");
  EXPECT_EQ(show(receive_over_.only()), "[true]");
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::FREE_4G);
  EXPECT_EQ(service().receive_requests, 0);
  EXPECT_TRUE(analytics.actions("free_flow_receive_result").empty());

  // A network change back to China Telecom answers from the cache; a login asks the service again.
  const int checks = service().check_requests;
  network(kWifi);
  settle();
  network(kMobile);
  settle();
  EXPECT_EQ(service().check_requests, checks);
  EXPECT_EQ(state().get_current_download_type(), DATA_DOWNLOAD_TYPE::FREE_4G);
  log_in();
  EXPECT_EQ(service().check_requests, checks + 1);
}

TEST_F(FreeDataTest, AMaskAndTokenMismatchRestartsTheLoginFlowOnlyOnce) {
  carrier().carrier = "CTCC";
  network(kMobile);
  load_config(true);
  // The refusal stays set, so the second attempt fails like the first, and the test can see that
  // no third one starts.
  service().refuse_with = FreeDataService::kMaskTokenNotMatch;
  log_in();
  press("1");
  EXPECT_TRUE(includes(dialog(), R"({"scene":"receive_fail_2","canBack":true})"));
  // Going back from the first failure leads to the consent page again and reports nothing. Going
  // back from the second ends the flow with false, which makes two receive requests in all.
  press("back");
  EXPECT_EQ(receive_over_.count(), 0u);
  press("1");  // The consent of the second login flow.
  EXPECT_EQ(dialog()["scene"], "receive_fail_2");
  press("back");
  EXPECT_EQ(service().receive_requests, 2);
  EXPECT_EQ(show(receive_over_.only()), "[false]");
  EXPECT_EQ(state().get_current_data_pay_type(), DATA_PAY_TYPE::PAY);
}

TEST_F(FreeDataTest, RefusalsAndClosedConsentAnswerTheFlowOnce) {
  carrier().carrier = "CTCC";
  // Fetching the number also brings the carrier's protocol for this mask, which the consent page
  // needs. The mask "other" at the end has no protocol, and its flow is refused inside the call
  // without a page.
  use<KesDataPkg>().get_mobile_mask_number(Spy());
  settle();
  struct Case {
    std::optional<int> refusal;
    std::string button;
    std::string answer;
  };
  // Each case a new process: the one retry of the flow is per process.
  for (const Case& c : std::vector<Case>{{FreeDataService::kAccountAlreadyReceived, "1", "[false]"},
                                         {FreeDataService::kPhoneAlreadyReceived, "", "[true]"},
                                         {4000001, "back", ""}}) {
    // An empty button means that the consent press already ends the flow, as for a phone that has
    // the package, which counts as true. An empty answer marks the refusal after which "back"
    // starts the flow again; closing that second consent page gives false with a reason.
    service().refuse_with = c.refusal;
    Spy answer;
    use<VuvodezFreeFlow>().receive_free_data_pkg(kMask, answer);
    settle();
    press("1");
    if (!c.button.empty()) press(c.button);
    if (c.answer.empty()) {
      EXPECT_EQ(dialog()["scene"], "user_auth");  // The one retry starts at the consent.
      Page(*this).close();
      settle();
      EXPECT_EQ(show(answer.only()), R"([false,"user did not agree protocol"])");
    } else {
      EXPECT_EQ(show(answer.only()), c.answer) << c.answer;
    }
  }
  Spy no_protocol;
  use<VuvodezFreeFlow>().receive_free_data_pkg("other", no_protocol);
  EXPECT_EQ(show(no_protocol.only()), R"([false,"protocol info is nil"])");
}

// The whole road on Android: the game downloads over Wi-Fi, then a China Telecom number receives the package
// on mobile data, and the download source moves to the zero-rated host.
class FreeDataDownloadTest : public CloudDownloadTestOn<Os::kAndroid> {};

TEST_F(FreeDataDownloadTest, AReceivedPackageMovesTheDownloadToTheZeroRatedHost) {
  host().service<KesDataPkgSdk>().carrier = "CTCC";
  package();
  publish_game({{"a.bin", "aaaa"}});
  Game(world(), device()).configure();
  use<CloudConfig>().init_config({});
  load_static_config(*this, true);
  CloudDownloadStateMachine& machine = use<CloudDownloadStateMachine>();
  // The order matters: the machine is set up first, then the game's resources, and the download
  // starts after their answers have settled.
  machine.init();
  machine.init_game_res(map(), Spy());
  settle();
  machine.start_download();
  settle();
  EXPECT_EQ(machine.current_download_state(), "complete");
  // On Wi-Fi the source is the ordinary host, although the carrier is China Telecom from the
  // beginning.
  EXPECT_EQ(use<AssetDownloadDefault>().get_current_download_url(), std::string(kBase));

  host().service<DeviceService>().change_network(kMobile);
  log_in(*this);
  press(*this, "1");  // Consent.
  wait(Seconds(12));  // The order succeeds at its second result request, 10 s after the first.
  EXPECT_EQ(dialog_of(*this)["scene"], "receive_success");
  press(*this, "1");
  EXPECT_EQ(use<CloudFreeDataPkg>().get_current_data_pay_type(), DATA_PAY_TYPE::FREE);
  // The files are complete by now and the source moves all the same, so the change does not depend
  // on a running download.
  EXPECT_EQ(use<AssetDownloadDefault>().get_current_download_url(),
            "https://zr-res.cloud.example.com/files/game/");
}

// These cases run on every system, so they branch on os() where Windows refuses a call or cannot
// make it.
class KesDataPkgTest : public SdkTest {
 protected:
  KesDataPkg& vendor() { return use<KesDataPkg>(); }
};

TEST_P(KesDataPkgTest, TheCarrierIsACodeOnEverySystemAndLoginNeedsAToken) {
  Spy login;
  vendor().phone_login({}, login);
  EXPECT_EQ(login.count(), 0u) << "never inside the call";
  settle();
  if (os() == Os::kWindows) {
    EXPECT_EQ(show(login.only()), R"([false,7008002,"Not Support"])");
    return;
  }
  EXPECT_EQ(show(login.only()), R"([true,"token-for-189****0001",""])");
  EXPECT_TRUE(vendor().get_current_carrier_name().is_nil());
  host().service<KesDataPkgSdk>().carrier = "CTCC";
  EXPECT_EQ(vendor().get_current_carrier_name(), "CTCC");
  // A login that yields no token is reported with the vendor's own code 7008001, while a failure
  // of the SDK, such as 9 below, keeps its own code and message.
  host().service<KesDataPkgSdk>().token_missing = true;
  login.clear();
  vendor().phone_login({}, login);
  settle();
  EXPECT_EQ(show(login.only()), R"([false,7008001,"Invalid Kes-Token"])");
  host().service<KesDataPkgSdk>().token_missing = false;
  host().service<KesDataPkgSdk>().token_failure = 9;
  login.clear();
  vendor().phone_login({}, login);
  settle();
  EXPECT_EQ(show(login.only()), R"([false,9,"no token"])");
}
VUVODEZ_ON_EVERY_OS(KesDataPkgTest);

// A PC has no carrier SDK: what a game asks of it is refused at a later tick.
class PcKesDataPkgTest : public KesDataPkgTest {};
// A derived suite has just its own tests, so the cases of KesDataPkgTest are not run a second time
// here.
VUVODEZ_ON(PcKesDataPkgTest, Os::kWindows);

TEST_P(PcKesDataPkgTest, TheMaskAndTheTokenAreRefused) {
  const Spy mask, token;
  vendor().get_mobile_mask_number(mask);
  vendor().get_auth_token(token);
  EXPECT_EQ(mask.count() + token.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(mask.only()[0], false);
  EXPECT_EQ(token.only()[0], false);
}

TEST_P(KesDataPkgTest, TheNumberIsFetchedAtTheStartAndTheCacheIsTakenOnce) {
  host().service<KesDataPkgSdk>().carrier = "CMCC";
  host().service<SamplePackage>().add_sdk("KES_DATA_PKG");
  Spy inited;
  // The answer to init_with comes inside the call; the number it fetches arrives during settle().
  vendor().init_with(map({{"auth_secret", "s"}, {"productId", "p"}, {"xgipAppId", "x"}}), inited);
  EXPECT_EQ(show(inited.only()), "[true]");
  settle();
  if (os() == Os::kWindows) return;  // No asynchronous host calls there.
  Spy first, second;
  // The spy is read before any settle(), so the number must come from what the start has fetched.
  // The call also starts a refresh, which the next settle() completes for the second caller.
  vendor().get_mobile_number_info(first);
  EXPECT_TRUE(includes(first.only()[0], R"({"succ":true,"number":"189****0001","carrier":"CMCC",
      "protocol":{"name":"天翼账号服务条款"}})"));
  settle();
  vendor().get_mobile_number_info(second);  // At once: the refresh that the first started has come.
  EXPECT_EQ(show(second.only()), show(first.only()));
  host().service<KesDataPkgSdk>().carrier = "unknown";
  settle();
  vendor().get_mobile_number_info_cache();
  Spy third;
  vendor().get_mobile_number_info(third);
  // With the carrier unknown the earlier number is not given again: the answer, still inside the
  // call, is a record with succ false and code -2.
  EXPECT_EQ(show(third.only()), R"([{"code":-2,"msg":"get carrier fail","succ":false}])");
}

class KesPollTest : public SdkTestOn<Os::kIos> {
 protected:
  KesDataPkg& vendor() { return use<KesDataPkg>(); }
  FreeDataService& service() { return backend().service<FreeDataService>(); }
};

// The vendor keeps an order and an eligibility per mask. The first check and the receive fill
// them, and the later check must replace both.
TEST_F(KesPollTest, ChecksKeepTheOrderAndEligibilityOfEachMask) {
  use<Gateway>().set_user_info(map({{"uid", "u-1"}, {"ptoken", "qk-token-1"}}));
  vendor().init_with(map({{"auth_secret", "s"}, {"productId", "p"}, {"xgipAppId", "x"}}), Spy());
  service().ordering_number = std::string(kMask);
  Spy checked;
  vendor().is_current_mask_free("ct", kMask, checked);
  settle();
  EXPECT_EQ(show(checked.only()), "[true,0]");
  EXPECT_EQ(show(service().last_check),
            R"({"accountId":"u-1","operator":"ct","phoneNumberMask":"189****0001","productId":"p"})");
  Spy received;
  vendor().request_free_data_pack("ct", kMask, "token-for-189****0001", received);
  settle();
  EXPECT_EQ(show(received.only()), R"([true,"order-2"])");
  EXPECT_TRUE(includes(service().last_receive, R"({"operator":"ct","phoneNumberMask":"189****0001",
      "productId":"p","qkToken":"qk-token-1","verifyToken":"token-for-189****0001"})"));
  EXPECT_TRUE(vendor().is_eligible(kMask));
  EXPECT_TRUE(includes(vendor().get_ordering_order(kMask), R"({"status":0,"receipt":"receipt-1"})"));
  // The service now has no order for the mask and counts the number as one that has the package.
  // After the next check neither the old order nor the old eligibility may remain.
  service().ordering_number.reset();
  service().free_numbers[std::string(kMask)] = true;
  service().eligible.reset();
  vendor().is_current_mask_free("ct", kMask, checked);
  settle();
  EXPECT_TRUE(vendor().get_ordering_order(kMask).is_nil());
  EXPECT_FALSE(vendor().is_eligible(kMask));
}

// A mask keys the caches, so one that has no text is refused at the call; an unknown mask's exchange answers
// at a later tick, as the host's would.
TEST_P(KesDataPkgTest, AMaskOfTheWrongKindIsRefusedAndAnUnknownOneAnswersLater) {
  const Spy answer;
  // A map and a list have no text to serve as a key, so both calls throw at once and name the
  // type. A number does have one: 7 is accepted below and appears in the message.
  for (const Value& odd : {Value(map({{"a", 1}})), Value(list({1}))}) {
    EXPECT_EQ(error_of([&] { vendor().is_current_mask_free("ct", odd, answer); }),
              concat("the mask must be a string or a number, not a ", odd.type_name()));
    EXPECT_EQ(error_of([&] { vendor().exchange_CDN_host(odd, list(), answer); }),
              concat("the mask must be a string or a number, not a ", odd.type_name()));
  }
  vendor().exchange_CDN_host(7, list({"cdn.example.com"}), answer);
  EXPECT_EQ(answer.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(answer.only()), R"([false,-1,"did not find the order for mask >> 7"])");
}

// Each request for "unknown-order" fails, and a failure alone does not end the poll. Nothing is
// reported through the first 20 minutes; with a request every 60 s, 61 more seconds are enough to
// reach the one that ends it with "[false,2]".
TEST_F(KesPollTest, APollOfFailingRequestsEndsAfterTwentyMinutesAndAStoppedOneNeverReports) {
  Spy result;
  vendor().start_request_result_loop(kMask, "unknown-order", result);
  vendor().set_loop_interval(GET_RESULT_LOOP_INTERVAL::INTERVAL_BACKGROUND);
  wait(Seconds(20 * 60));
  EXPECT_EQ(result.count(), 0u);
  wait(Seconds(61));
  EXPECT_EQ(show(result.only()), "[false,2]");

  Spy stopped;
  vendor().start_request_result_loop(kMask, "unknown-order", stopped);
  // Stopping drops the callback without an answer, so a caller that stops the poll must not wait
  // for one.
  vendor().stop_request_result_loop();
  wait(Seconds(30 * 60));
  EXPECT_EQ(stopped.count(), 0u);
}

// A carrier set to "unknown" gives that word as its code, whereas a device with no carrier set
// gives nil.
TEST_F(KesPollTest, TheIosCarrierNamesBecomeCodes) {
  host().service<KesDataPkgSdk>().carrier = "CTCC";
  EXPECT_EQ(vendor().get_current_carrier_name(), "CTCC");
  host().service<KesDataPkgSdk>().carrier = "unknown";
  EXPECT_EQ(vendor().get_current_carrier_name(), "unknown");
}

// Drives the pages directly, without the state or the carrier, to check how they queue, replace
// one another and answer.
class FreeFlowPagesTest : public SdkTestOn<Os::kIos> {
 protected:
  FreeFlowUi& ui() { return use<FreeFlowUi>(); }
  Value dialog() { return Page(*this).startup_data()["init_params"]["dialog_info"]; }
};

TEST_F(FreeFlowPagesTest, PagesLieInTheBundleAndShowTheLastPackageName) {
  ui().update_data_pkg_name("first");
  // An empty name does not erase the one before it, so the success page still shows "first".
  ui().update_data_pkg_name({});
  ui().show_receive_success(Spy());
  settle();
  EXPECT_TRUE(Page(*this)->url().ends_with("/cloudgame.bundle/cloud_game/index.html"));
  EXPECT_TRUE(Page(*this)->url().starts_with("file://"));
  EXPECT_TRUE(includes(dialog(), R"({"data":{"dataPkgName":"first"},"refreshIntervalMills":-1})"));
}

TEST_F(FreeFlowPagesTest, OneFailureFormReplacesTheOtherAndForeignMessagesDoNothing) {
  ui().show_switch_to_pay_flow(Spy());  // Shows, and holds the queue.
  Spy retry, enter;
  // Both failure forms wait behind the notice that is showing. The second takes the place of the
  // first, and its true flag selects the scene "receive_fail_2"; two queued forms would have shown
  // the other scene first.
  ui().show_receive_fail(retry, enter, false);
  ui().show_receive_fail(retry, enter, true);
  wait(Seconds(4));
  EXPECT_EQ(dialog()["scene"], "receive_fail_2");
  Page(*this).post(R"({"chl":"other","type":"btn_click_event","params":{"btn_id":"1"}})");
  EXPECT_EQ(enter.count(), 0u);
  // "back" on this form calls the retry callback once; the replaced form shares the same spy and
  // must not add a call.
  Page(*this).post(button("back"));
  EXPECT_EQ(retry.count(), 1u);
}

TEST_F(FreeFlowPagesTest, TheFreeNoticeClosesAfterThreeSecondsEvenWhileItWaits) {
  ui().show_receive_success(Spy());
  // The notice queues behind the success page, and its three seconds run from the request, not
  // from the moment it shows. When the success page closes its time is over, so one page has been
  // opened in all.
  ui().show_switch_to_free_flow();
  settle();
  wait(Seconds(3));
  Page(*this).post(button("1"));  // The success page closes; the notice was cancelled meanwhile.
  wait(Seconds(2));
  EXPECT_EQ(opened_urls(*this).size(), 1u);
}

TEST_F(FreeFlowPagesTest, TheConsentPageAnswersOnce) {
  Spy agreed;
  // With no protocol name the page still opens, and the agreement reads "《》" with nothing between
  // the marks.
  ui().show_user_auth(kMask, {}, "https://terms.example.com", agreed);
  settle();
  EXPECT_TRUE(includes(dialog(), R"({"ext_info":{"mobile_agreement":{"name":"《》"}}})"));
  Page(*this).post(button("1"));
  settle();
  EXPECT_EQ(show(agreed.only()), "[true]");
}

}  // namespace
}  // namespace vuvodez::test
