/*
 * Checks the Windows analytics path, where the SDK itself batches events and uploads them to the
 * collector. The fixture starts the adapter, commits events and reads the batches that arrived
 * since its last look, so a test can advance the clock and see what left at each moment. The
 * remaining tests cover the privacy list, the black list and the judging of an upload's answer.
 */
#include "vuvodez/log/jf/jf_windows.h"

#include "sandbox/backend/analytics_services.h"
#include "sandbox/backend/multipart.h"
#include "sandbox/host/device_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/jf/jf_windows_api.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class JfWindowsTest : public SdkTestOn<Os::kWindows> {
 protected:
  void start(std::string_view options = "{}") {
    use<Init>().config("P1");
    use<Jf>().init(VendorOptions(parse(options)), {});
    // The sdk.startup.success batch depends on this topic, so it is published after init.
    use<Topics>().publish("quarvel_inited", true);
  }
  void commit(std::string_view name, std::string_view options = "{}") {
    use<Jf>().commit_event(name, {}, parse(options));
  }
  // The batches since the last look: "a b|c".
  std::string uploads() {
    settle();
    std::vector<std::string> batches;
    // seen_ survives between calls. A call made just to discard earlier batches, as in the
    // priority test, therefore matters for the next one.
    for (; seen_ < collector.batches().size(); ++seen_) {
      std::vector<std::string> names;
      for (const Value& record : collector.batches()[seen_].items()) names.push_back(record["event"].text());
      batches.push_back(join(names, " "));
    }
    return join(batches, "|");
  }

  AnalyticsCollector& collector = backend().service<AnalyticsCollector>();

 private:
  size_t seen_ = 0;
};

TEST_F(JfWindowsTest, InstallIsSentOncePerExecutable) {
  constexpr std::string_view kWithInstall = "sdk.heartbeat|sdk.startup|sdk.install|sdk.startup.success";
  start();
  EXPECT_EQ(uploads(), kWithInstall);
  const Request request = backend().requests("/log/gbi_log").at(0);
  EXPECT_EQ(request.header("user-agent"), "ZUT");
  EXPECT_EQ(MultipartForm(request).parts().at(0).filename, "vemra-log");

  // The mark that install was sent survives a restart of the same executable.
  restart();
  start();
  EXPECT_EQ(uploads(), "sdk.heartbeat|sdk.startup|sdk.startup.success");

  restart();
  // Another update time makes the host count as a new executable, so install is sent again.
  host().sync_function("sysinfo_update_time", [] { return 42; });
  start();
  EXPECT_EQ(uploads(), kWithInstall);
}

TEST_F(JfWindowsTest, EventsLeaveByPriorityOrWhenTwentyWait) {
  start();
  // A second init must not start a second round of timers: a single heartbeat is expected near the
  // end of this test.
  use<Jf>().init(VendorOptions(map()), {});
  uploads();

  for (int i = 0; i < 19; ++i) commit("game.n");
  commit("mivo.soon", R"({"is_priority_high":true})");
  commit("client.now", R"({"is_priority_high":true,"is_upload_now":true})");
  // Despite asking for an immediate upload, this name turns up in no batch, unlike those that
  // begin with game, mivo or client.
  commit("other.event", R"({"is_upload_now":true})");
  EXPECT_EQ(uploads(), "client.now");
  wait(5s);
  EXPECT_EQ(uploads(), "mivo.soon");

  // The 19 waiting events become 20, which sends them without any wait.
  commit("game.n");
  EXPECT_EQ(uploads(), join(std::vector<std::string>(20, "game.n"), " "));

  const Value reused = map({{"n", 1}});
  use<Jf>().commit_event("game.late", reused);
  // The commit must have taken its own copy, because the uploaded record still has n as 1.
  reused.set("n", 2);
  use<Jf>().commit_event("game.unencodable", map({{"cb", Spy()}}));
  // Published after game.late was committed. The heartbeat that follows carries the role, with an
  // empty text for the missing name.
  use<Topics>().publish("set_player_info_with_type", parse(R"({"player_id":"7","server_id":"s"})"));
  // Nothing may leave during these 110 seconds; after 10 more, both the heartbeat and the lone
  // event have gone.
  wait(110s);
  EXPECT_EQ(uploads(), "");
  wait(10s);
  ASSERT_EQ(uploads(), "sdk.heartbeat|game.late");
  const std::vector<Value> records = collector.records();
  EXPECT_TRUE(includes(records.end()[-2], R"({"params":{"roleId":"7","serverId":"s","roleName":""}})"));
  EXPECT_TRUE(includes(records.back(), R"({"src":"pxsdk","params":{"n":1,"lua_vesion":"2.23.37.3"}})"));
}

TEST_F(JfWindowsTest, ThePrivacyListGatesTheDeviceDetails) {
  DeviceProfile& profile = host().service<DeviceService>().profile();
  profile.width = 800;
  profile.height = 600;
  // The profile is filled in before the SDK starts, so the size is in place whenever the SDK reads
  // it.
  sdk();
  settle();
  start(R"({"white_privacy_fields":["brand"]})");
  settle();

  const Value device = collector.records().back()["envInfo"]["devInfo"];
  EXPECT_EQ(device["brand"], profile.brand);
  // Fields off the list stay in the record as empty texts, while resolution and language are sent
  // without being listed.
  EXPECT_TRUE(includes(device, R"({"model":"","fr":"","cpuModel":"","ramSize":"","country":"","ip":"",
                                   "res":"800*600","language":"en"})"));
}

TEST_F(JfWindowsTest, DropsBlackEventsAndEverythingOnAnOldHost) {
  // After this call the first look below finds no batches at all, although start brings heartbeat
  // and startup batches in the tests above.
  use<Jf>().disable_pc_media_event();
  start();
  const auto commit_under = [this](std::string_view type) {
    use<JfWindows>().init(map({{"black_event_arr", map({{"type", type}, {"data", list({"game.x"})}})}}));
    commit("game.x", R"({"is_upload_now":true})");
    return uploads();
  };
  EXPECT_EQ(commit_under("event_arr"), "");
  // The same data under prefix_arr blocks nothing, even though the event name begins with the
  // listed text.
  EXPECT_EQ(commit_under("prefix_arr"), "game.x");
  host().service<DeviceService>().profile().sdk_versions["VUVODEZ"] = "2.2.0";
  // With the older host version, the event that was just sent is dropped.
  EXPECT_EQ(commit_under("prefix_arr"), "");
}

TEST_F(JfWindowsTest, AnUploadSucceedsOnlyWithCodeZero) {
  const std::pair<Response, std::string_view> cases[] = {
      {Response::text(R"({"code":0})"), R"([true,{"code":0}])"},
      {Response::text(R"({"code":9})"), R"([false,9,"upload error"])"},
      {Response::text("<html>"), R"([false,-1,"upload error"])"},
      {Response::failure(503), R"([false,503,"HTTP error"])"},
  };
  // HTTP success is not enough: the body must be JSON with code 0. Another code is passed on, text
  // that is not JSON gives -1, and a failed request gives its HTTP status.
  for (const auto& [response, answer] : cases) {
    backend().script("/client/", response);
    const Spy done;
    use<JfWindowsApi>().upload(parse(R"([{"event":"game.x"}])"), done);
    settle();
    EXPECT_EQ(show(done.only()), answer);
  }
}

}  // namespace
}  // namespace vuvodez::test
