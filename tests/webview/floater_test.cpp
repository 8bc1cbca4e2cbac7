/*
 * Tests floating windows at two levels: Floater, which turns a caller's frame and options into
 * host requests, and Live, which runs a stream in such a window and adds muting, hiding and topic
 * events. FloaterService stands for the host and keeps the current window and the requests
 * received. Requests take effect later, so window() settles before it reads, and events return as
 * posts carrying a numeric code.
 */
#include "vuvodez/webview/floater.h"

#include <cmath>

#include "sandbox/host/device_service.h"
#include "sandbox/host/floater_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/webview/live.h"

namespace vuvodez::test {
namespace {

// The keys stand in the order that show() prints them, so the same text serves as input and as
// expected output.
constexpr char kFrame[] = R"({"height":150,"width":300,"x":30,"y":60})";

class FloaterTest : public SdkTest {
 protected:
  FloaterService& service() { return host().service<FloaterService>(); }
  // Use it only once a window has been created, since it takes the value without checking for one.
  const FloaterService::Window& window() {
    settle();
    return service().window().value();
  }
};
VUVODEZ_ON_EVERY_OS(FloaterTest);

TEST_P(FloaterTest, CreatesAWindowAndHandsOnItsEvents) {
  const Spy clicked;
  call("Floater", "create",
       {"https://a.test/", parse(kFrame), map({{"extra", 1}, {"callbacks", map({{"201", clicked}})}})});
  EXPECT_EQ(window().type, "DEFAULT");
  EXPECT_EQ(show(window().params), R"({"extra":1,"options":{"enable_loading":false,"hide_close_btn":true}})");
  service().report(Floater::Event::CLICK);
  // Codes are rounded to the nearest whole number: 200.6 finds the callback under "201", just as
  // the click does, while 202 finds none. Hence two calls from three events.
  host().post("MIVO_FLOATER_EVENT", {200.6, "{}", ""});
  host().post("MIVO_FLOATER_EVENT", {202, "{}", ""});
  settle();
  EXPECT_EQ(clicked.count(), 2u);

  // A negative width, a missing height and a missing x each drop the whole call, so the create
  // remains the single request.
  use<Floater>().resize(-1, 10);
  use<Floater>().set_frame(0, 0, 10, std::nullopt);
  use<Floater>().reposition(std::nullopt, 5);
  EXPECT_EQ(service().requests().size(), 1u);
}

TEST_P(FloaterTest, OnlyIosWorksInPoints) {
  use<Floater>().create("u", parse(kFrame), map({{"adjust_size", true}}));
  // The iOS device has three pixels to a point, so 300 by 150 at 30, 60 becomes 100 by 50 at 10,
  // 20. get_frame() converts back, so the caller sees its own numbers on each system.
  EXPECT_EQ(show(window().frame), os() == Os::kIos ? R"({"height":50,"width":100,"x":10,"y":20})" : kFrame);
  EXPECT_EQ(show(use<Floater>().get_frame()), kFrame);

  // Without `adjust_size` the frame goes through unchanged on iOS as well.
  use<Floater>().create("u", parse(kFrame));
  EXPECT_EQ(show(window().frame), kFrame);
}

TEST_P(FloaterTest, PlacesAWindowByItsCentre) {
  DeviceProfile& device = host().service<DeviceService>().profile();
  device.width = 1280;
  device.height = 720;
  use<Floater>().create("u", parse(R"({"width":200,"height":100})"),
                        parse(R"({"use_center_per":true,"center_x_per":25})"));
  // x is 25% of 1280, or 320, less half the width: 220. The y percent is missing and counts as 50:
  // 360 less 50 gives 310.
  EXPECT_TRUE(includes(window().frame, R"({"x":220,"y":310})")) << show(use<Sysinfo>().screen());
}

// A game's or a host's number that would put what no record can carry into the window's frame (an
// infinity, NaN, a percent whose place overflows) takes its default; an event code beyond 64 bits finds no
// callback.
TEST_P(FloaterTest, NumbersThatNoRecordCanCarryNeverReachTheHost) {
  DeviceProfile& device = host().service<DeviceService>().profile();
  device.width = 1280;
  device.height = 720;
  const Value frame = map({{"width", 200}, {"height", 100}, {"x", HUGE_VAL}, {"y", NAN}});
  // Both percents are finite, but their product with the screen size is not. Each falls back to
  // 50, giving 640 - 100 = 540 and 360 - 50 = 310.
  use<Floater>().create("u", frame,
                        map({{"use_center_per", true}, {"center_x_per", 1e308}, {"center_y_per", -1e308}}));
  EXPECT_TRUE(includes(window().frame, R"({"x":540,"y":310})")) << show(window().frame);
  // Without centring, the infinite x and the NaN y become 0. The callback is there for the odd
  // event codes posted at the end.
  use<Floater>().create("u", frame, map({{"callbacks", map({{"201", Callback([] {})}})}}));
  EXPECT_TRUE(includes(window().frame, R"({"x":0,"y":0})")) << show(window().frame);

  const size_t requests = service().requests().size();
  // One bad number drops the whole call, even when the others are sound.
  use<Floater>().set_frame(HUGE_VAL, 0, 10, 10);
  use<Floater>().reposition(0, NAN);
  use<Floater>().resize(10, -HUGE_VAL);
  settle();
  EXPECT_EQ(service().requests().size(), requests);
  // No check follows these posts: the test passes if handling them raises nothing.
  for (const Value& code : {Value(HUGE_VAL), Value(-1e300), Value(NAN), Value()})
    host().post("MIVO_FLOATER_EVENT", {code, "{}", ""});
  settle();
}

TEST_P(FloaterTest, AStreamIsMutedUntilItsFirstShowAndShrinksWhileHidden) {
  const Spy events = listen(topic::live_floater::ON_CHANGED);
  Live& live = use<Live>();
  live.create("https://tv.stream.test/room", parse(kFrame));
  EXPECT_TRUE(window().is_muted);
  EXPECT_EQ(window().type, "LIVE");
  EXPECT_EQ(show(window().params["injection"]), R"({"tv.stream.test":{}})");
  EXPECT_EQ(window().params["injectJS"], variable("Live", "Default_InjectJS"));

  live.show();
  // The event is published later than show() returns; window() on the next line settles and lets
  // it through.
  EXPECT_EQ(events.count(), 0u);
  EXPECT_FALSE(window().is_muted);
  live.hide();
  // The second hide still publishes an event, but must not save the 1 by 1 frame over the real
  // one, which the next show() restores.
  live.hide();
  EXPECT_EQ(show(window().frame), R"({"height":1,"width":1,"x":0,"y":0})");
  live.show();
  EXPECT_EQ(show(call("Live", "get_frame")[0]), kFrame);

  live.mute();
  live.play(/*need_refresh=*/true);
  // The mute survives a play that refreshes the page.
  EXPECT_TRUE(window().is_muted);

  live.destroy();
  settle();
  std::string heard;
  for (const Values& event : events.calls()) heard += event[0].text() + " ";
  EXPECT_EQ(heard, "on_live_show on_live_hide on_live_hide on_live_show on_live_destroy ");
}

// A stream's page is held to what a web view's page is: within one domain, over HTTPS.
TEST_P(FloaterTest, AStreamsPageIsListedOnlyWithinOneDomainAndOverHttps) {
  const Value data = map({{"startupData", map({{"tokens", "the game's"}})}});
  const struct {
    const char *url, *listed;
  } cases[] = {
      {"https://tv.stream.test/room", R"({"tv.stream.test":{}})"},
      {"http://tv.stream.test/room", "{}"},
  };
  for (const auto& c : cases) {
    // The caller asks to hand its startup data to the whole of .com. The list must hold just the
    // stream's own host, without that data, and nothing for a page over plain HTTP.
    use<Live>().create(c.url, parse(kFrame), map({{"injection", map({{".com", data}})}}));
    EXPECT_EQ(show(window().params["injection"]), c.listed) << c.url;
  }
}

TEST_P(FloaterTest, TellsWhetherTheStreamPlays) {
  const Spy status;
  Live& live = use<Live>();
  live.get_play_status(status);  // No window, so no result.
  live.create("https://tv.stream.test/");
  live.get_play_status(status);
  live.pause();
  live.get_play_status(status);
  settle();
  // Three questions but two answers: 1 right after the create, without a show, and 0 after the
  // pause.
  ASSERT_EQ(status.count(), 2u);
  EXPECT_EQ(status.calls()[0][0], 1);
  EXPECT_EQ(status.calls()[1][0], 0);
}

}  // namespace
}  // namespace vuvodez::test
