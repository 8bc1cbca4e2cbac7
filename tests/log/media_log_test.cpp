/*
 * Commits events and compares the requests on the query route, the events the sandbox service
 * recorded and what analytics received. An event that counts once is asked about at the backend
 * first and forwarded if the reply allows it; a repeatable one goes straight to analytics. Retries
 * depend on time, which the tests advance with wait().
 */
#include "vuvodez/log/media_log/media_log.h"

#include "sandbox/backend/analytics_services.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/log_service.h"
#include "tests/support/analytics.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/media_log/media_log_protocol.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kRoute = "/client/queryEventSeq";

class MediaLogTest : public SdkTest {
 protected:
  void commit(std::string_view name, std::string_view options = R"({"medias":["JF"]})") {
    call("media_log", "commit_event", {name, map({{"level", 9}}), parse(options)});
    settle();
  }
  size_t requests() { return backend().requests(kRoute).size(); }

  Analytics analytics{*this};
};
VUVODEZ_ON_EVERY_OS(MediaLogTest);

TEST_P(MediaLogTest, AnEventIsForwardedOnceThoughItsFirstReplyIsLost) {
  // The service handles the request and records the event, but the client sees a 502. The retry
  // must therefore be granted although the backend already knows the event.
  backend().script(kRoute, [](const Request& request, const Backend::Handler& next) {
    next(request);
    return Response::failure(502);
  });
  commit("game.level");
  EXPECT_TRUE(analytics.events("game.level").empty());
  wait(3s);
  EXPECT_EQ(analytics.event("game.level")["level"], 9);

  // Index 0 is the request whose reply was lost, index 1 the retry.
  const MediaLogService::Event event = backend().service<MediaLogService>().events().at(1);
  EXPECT_EQ(event.name, "game.level");
  EXPECT_EQ(event.account_id, "");
  EXPECT_NEAR(event.timestamp, sdk().wall_time(), 1);
  EXPECT_EQ(backend().requests(kRoute).at(0).query()["cver"], "2.23.37.3");

  // The restarted SDK asks once more, as its third request, and the reply keeps the event from
  // being forwarded again.
  restart();
  commit("game.level");
  wait(10s);
  EXPECT_EQ(requests(), 3u);
  EXPECT_EQ(analytics.events("game.level").size(), 1u);
}

TEST_P(MediaLogTest, AnAccountCountsOnceAcrossDevices) {
  Device& second = world().add_device({.os = os()});
  // Both devices share one backend. With a different pzdid, only the common uid can tell it that
  // the event was already counted.
  second.host().service<DeviceService>().profile().pzdid = "second";
  for (Device* phone : {&device(), &second}) {
    phone->sdk().use<Session>().USER_INFO.set(map({{"uid", "u1"}}));
    phone->sdk().use<Log>().open_log(true);
    phone->sdk().use<MediaLog>().commit_event("game.level");
    settle();
    // The count is compared with a bool: 0 lines on the first phone, 1 on the second. The line
    // needs the log opened above.
    EXPECT_EQ(phone->host().service<LogService>().count("ignore commit event game.level"), phone == &second);
  }
  const auto& events = backend().service<MediaLogService>().events();
  EXPECT_NE(events.at(0).device_id, events.at(1).device_id);
}

TEST_P(MediaLogTest, GivesUpAfterFourRequestsThreeSecondsApart) {
  backend().script(kRoute, Response::json(parse(R"({"state":{"code":2000000}})")));
  backend().script(kRoute, Response::failure(500), Backend::kAlways);
  commit("game.level");
  // Requests go out at 0, 3, 6 and 9 seconds, so 8.9 seconds shows three. The long wait afterwards
  // proves that no fifth follows.
  wait(8900ms);
  EXPECT_EQ(requests(), 3u);
  wait(60s);
  EXPECT_EQ(requests(), 4u);
  EXPECT_TRUE(analytics.events("game.level").empty());
}

TEST_P(MediaLogTest, AsksNothingForARepeatableOrAnOverlongEvent) {
  commit("game.often", R"({"medias":["JF"],"only_once":false})");
  // This one leaves only_once at its default, so its length alone keeps it from being asked about.
  commit(std::string(256, 'x'));
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(analytics.events("game.often").size(), 1u);
}

TEST_P(MediaLogTest, AReplyWithoutStateHasItsOwnCode) {
  backend().script(kRoute, Response::text("<html>"));
  const Spy done;
  use<MediaLogProtocol>().post("queryEventSeq", map(), done);
  settle();
  EXPECT_EQ(show(done.only()), R"([false,95000999,"响应无法解析"])");
}

}  // namespace
}  // namespace vuvodez::test
