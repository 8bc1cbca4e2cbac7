/*
 * Feeds app events into the SDK through a fake host and checks which topics come out. Links that
 * arrive before the INITED topic are held and then published in order of arrival, and one left
 * unpublished is kept in storage for the next start. The remaining tests cover network, stop,
 * back, configuration and mute events. send() posts an event and settles, so a link test only has
 * to end initialisation before it counts.
 */
#include "vuvodez/platform/app_events.h"

#include "sandbox/host/app_event_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "tests/support/game.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class AppEventsTest : public GameTest {
 protected:
  void send(int code, std::string_view payload = "{}") {
    sdk();
    host().service<AppEventService>().send(code, parse(payload));
    settle();
  }
  void open(std::string_view link) { send(AppEventService::kOpenUrl, link); }
  // Publishes INITED directly, without the gateway's init, so that a test can also choose a failed
  // outcome; false releases the held links as true does.
  void end_initialisation(bool succ = true) { use<Topics>().publish(topic::quarvel::INITED, succ); }
  DeviceService& device_service() { return host().service<DeviceService>(); }
};
VUVODEZ_ON_MOBILE(AppEventsTest);

TEST_P(AppEventsTest, HoldsLinksBackUntilInitialisationEnds) {
  const Spy links = listen(topic::URL_OPEN), records = listen(topic::URL_OPEN_V2);
  // Opened before the first link arrives, so the count of "hush" at the end covers both the
  // arrival and the publication of the links.
  use<Log>().open_log(true);
  open(R"({"url":"game://one?code=hush#hush"})");
  open(R"({"data":{"code":"hush"}})");
  EXPECT_EQ(records.count(), 0u);

  end_initialisation(false);
  // The second link has no url and goes to URL_OPEN_V2 alone, so links has heard one call here
  // while records has heard two.
  EXPECT_EQ(links.only()[0], "game://one?code=hush#hush");
  EXPECT_EQ(show(records.last()), R"(["url",{"data":{"code":"hush"}}])");
  open(R"({"url":"game://three"})");
  EXPECT_EQ(records.count(), 3u);
  EXPECT_EQ(logged("hush"), 0);

  EXPECT_EQ(use<AppEvents>().get_url_open_datas().size(), 2u);
  // Reading the stored links also empties the list: after the call above, this link is the only
  // one left to return.
  host().service<AppEventService>().open_link(map({{"url", "game://last"}}));
  EXPECT_EQ(show(call("vuvodez", "get_url_open_datas").first()), R"([{"url":"game://last"}])");
}

TEST_P(AppEventsTest, PublishesTheLinkOfAProcessThatDiedAtTheNextStartOnly) {
  open(R"({"url":"game://kept"})");
  // The first restart publishes the kept link and removes it, so the second one finds nothing: 1,
  // then 0.
  for (const size_t expected : {1u, 0u}) {
    restart();
    const Spy links = listen(topic::URL_OPEN);
    end_initialisation();
    EXPECT_EQ(links.count(), expected);
  }
}

// iOS tells a store that cannot be read (a locked device) from an empty one: its links wait for a start that
// reads them, and are published once then.
TEST_P(AppEventsTest, ALinkStoredBeforeAStartThatCannotReadItIsKeptForTheNext) {
  if (os() != Os::kIos) GTEST_SKIP() << "only iOS tells a failed read from an empty store";
  open(R"({"url":"game://kept"})");
  restart();
  use<Log>().open_log(true);
  KeyStoreService& stores = host().service<KeyStoreService>();
  // Reads fail during this one end of initialisation only, so the store works again for the write
  // below and for the restarts.
  stores.fail_reads([] { return true; });
  const Spy unread = listen(topic::URL_OPEN);
  end_initialisation();
  stores.fail_reads({});
  EXPECT_EQ(unread.count(), 0u);
  EXPECT_EQ(logged("they stay stored"), 1);
  // A later whole read in the same process joins nothing that would remove them.
  unrecoverable_key_store(sdk()).set("other", "o");
  for (const size_t expected : {1u, 0u}) {
    restart();
    const Spy links = listen(topic::URL_OPEN);
    end_initialisation();
    EXPECT_EQ(links.count(), expected);
  }
}

TEST_P(AppEventsTest, TheGatewaysOwnInitialisationReleasesTheLinksInOrder) {
  const Spy links = listen(topic::URL_OPEN);
  open(R"({"url":"game://one"})");
  open(R"({"url":"game://two"})");
  // Goes through the gateway instead of end_initialisation(), to show that a game's normal start
  // releases the links too.
  game().init();
  ASSERT_EQ(links.count(), 2u);
  EXPECT_EQ(links.calls()[0][0], "game://one");
  EXPECT_EQ(links.calls()[1][0], "game://two");
}

TEST_P(AppEventsTest, OnlyIosKnowsUniversalLinksAndTheirDebugSwitch) {
  const bool on_ios = os() == Os::kIos;
  const Spy links = listen(topic::URL_OPEN), records = listen(topic::URL_OPEN_V2);
  end_initialisation();
  open(R"({"url":"https://a","type":"handleOpenUniversalLink","data":{"vuvodez_debugable":"1"}})");
  // The same event is a universal link on iOS, which URL_OPEN does not hear, and a plain url on
  // Android, which both topics hear.
  EXPECT_EQ(records.only()[0], on_ios ? "universal_link" : "url");
  EXPECT_EQ(links.count(), on_ios ? 0u : 1u);
  EXPECT_EQ(use<DeviceFeatures>().get_mv_debugable().truthy(), on_ios);

  open(R"({"type":"handleOpenUniversalLink","data":{"vuvodez_debugdisable":true}})");
  // Asks for debugging without the universal link type, so it must not turn the switch on again
  // after the link before turned it off.
  open(R"({"url":"game://a","data":{"vuvodez_debugable":true}})");
  EXPECT_FALSE(use<DeviceFeatures>().get_mv_debugable().truthy());
}

TEST_P(AppEventsTest, PublishesOneNetworkChangeForABurstOfReports) {
  const Spy changes = listen(topic::quarvel::NETWORK_STATE_CHANGE);
  end_initialisation();
  EXPECT_EQ(use<Sysinfo>().cpu_monitor_enable(), os() == Os::kAndroid);
  EXPECT_EQ(use<Sysinfo>().network_type_cache(), network_type::kWifi);

  // The three reports arrive before anything is handled, so the cached type is still wifi; the
  // cache and the topic both change during the settle.
  for (int report = 0; report < 3; ++report) device_service().change_network(network_type::kMobile);
  EXPECT_EQ(use<Sysinfo>().network_type_cache(), network_type::kWifi);
  settle();
  EXPECT_EQ(changes.only()[0]["state"], 5);
  EXPECT_EQ(use<Sysinfo>().network_type_cache(), network_type::kMobile);
}

TEST_P(AppEventsTest, TurnsTheOtherEventsIntoTopics) {
  const Spy stop = listen(topic::APP_ON_STOP), back = listen(topic::BACK_PRESS);
  const Spy configuration = listen(topic::ON_CONFIGURATION_CHANGE), mute = listen(topic::AUDIO_MUTE_CHANGE);
  use<Sysinfo>().start_listen_audio_mute();
  device_service().change_mute(true);
  // A payload that is not JSON still raises the topic: Android passes an empty record, iOS no
  // argument at all.
  host().post("APP_EVENT", {int{AppEventService::kConfigurationChange}, "not json", ""});
  for (const int code : {1, 2, 7}) send(code);

  const bool on_android = os() == Os::kAndroid;
  EXPECT_TRUE(stop.only().empty());
  EXPECT_EQ(mute.only()[0]["isMute"], true);
  EXPECT_EQ(back.count(), on_android ? 1u : 0u);
  EXPECT_EQ(show(configuration.last()), on_android ? "[{}]" : "[]");
  EXPECT_EQ(logged("app event handler not found"), on_android ? 1 : 0);
}

}  // namespace
}  // namespace vuvodez::test
