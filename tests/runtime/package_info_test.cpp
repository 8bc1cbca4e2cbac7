#include "vuvodez/runtime/package_info.h"

#include "sandbox/host/device_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class PackageInfoTest : public SdkTest {
 public:
  SamplePackage& package() { return host().service<SamplePackage>(); }
  DeviceProfile& profile() { return host().service<DeviceService>().profile(); }
  Value pkg_info() { return call("vuvodez", "get_pkg_info").first(); }
};
VUVODEZ_ON_EVERY_OS(PackageInfoTest);

TEST_P(PackageInfoTest, DescribesThePackageAndFollowsTheLogin) {
  settings().channel_mask = 0x0f;
  package().meta().set("channel", "3E3d6e");
  package().add_sdk("mivo_scan");
  const Value record = pkg_info();
  EXPECT_TRUE(
      includes(record, R"({"channel_id":"12a","game_id":"100001","is_scan_pkg":1,"ptid":"","skyrel":"",
      "lang_script":"en","instant_mode":"normal","install_referrer":"none",
      "cloud_game_runmode":"run_in_normal_mode",
      "versions":{"code_version":"2.23.37.3","vuvodez_version":"2.12.0","game_version":""}})"));
  EXPECT_EQ(record["pkg_name"], os() == Os::kWindows ? "com.example.demo" : profile().package_name);
  EXPECT_EQ(record.has("apk_build_seq"), os() == Os::kAndroid);
  EXPECT_EQ(record.has("idfv"), os() == Os::kIos);
  EXPECT_EQ(pkg_info(), record);

  use<Topics>().publish("acquire", map({{"platform", "ch1"}}));
  EXPECT_EQ(record["accountCh"], "ch1");
  use<Topics>().publish("logout");
  EXPECT_EQ(record["accountCh"], "");
  use<Config>().set_config("multi_regions_enabled", true);
  use<Topics>().publish("scan_login", map({{"platform", "ch1"}}));
  EXPECT_EQ(record["accountCh"], "998236");
}

TEST_P(PackageInfoTest, TheTraceIdWaitsForTheDeviceIdAndIsMadeOnceUnlessOneIsGiven) {
  if (os() != Os::kIos) {  // An iOS device holds even an empty id for the process.
    profile().pzdid = "";
    EXPECT_FALSE(pkg_info().has("sdk_trace_id"));
    EXPECT_TRUE(use<PackageInfo>().get_trace_id().is_nil());
    profile().pzdid = "late";
  }
  // What statistics read first makes the id as the whole record would.
  const Value first = use<PackageInfo>().get_trace_id();
  EXPECT_EQ(first, concat(pkg_info()["pzdid"], "-", sdk().wall_time()));
  EXPECT_EQ(pkg_info()["sdk_trace_id"], first);
  wait(5s);
  use<PackageInfo>().set_trace_id("");
  EXPECT_EQ(pkg_info()["sdk_trace_id"], first);
  EXPECT_EQ(use<PackageInfo>().get_trace_id(), first);

  use<PackageInfo>().set_trace_id("outside");
  EXPECT_EQ(use<PackageInfo>().get_trace_id(), "outside");
  const Spy answer;
  use<PackageInfo>().get_device_info_async(answer);
  EXPECT_TRUE(includes(answer.only()[0], R"({"trace_id":"outside","pkg_info":{"sdk_trace_id":"outside"}})"));
}

TEST_P(PackageInfoTest, AReplacementFollowsTheRunModesButNotTheConfiguration) {
  const Spy changes = listen("topic_user_info_data_changes");
  PackageInfo& info = use<PackageInfo>();
  info.set_pkg_info(map());
  EXPECT_TRUE(info.get_user_pkg_info().is_nil());

  info.set_ab_flag("b");
  EXPECT_EQ(info.get_ab_type(), "b");
  EXPECT_EQ(pkg_info()["ab_type"], "b");
  info.set_pkg_info(map({{"region", "us"}, {"ab_type", "a"}, {"sdk_trace_id", "device"}}));
  EXPECT_EQ(info.get_ab_type(), "a");
  EXPECT_EQ(info.get_trace_id(), "device");
  EXPECT_TRUE(
      includes(changes.only()[0], R"({"data_type":"pkg_info","data":{"region":"us","ab_type":"a"}})"));
  use<Config>().set_config("region", "jp");
  info.set_instant_mode("instant");
  info.set_channel_cloud_game_tag(true);
  info.set_cloud_game_info(parse(R"({"cloud_game_mode":"cloud","cloud_game_runmode":"run_connect_remote"})"));
  EXPECT_TRUE(includes(pkg_info(), R"({"region":"us","instant_mode":"instant","channel_cloud_game":true,
                                       "cloud_game_mode":"cloud","cloud_game_runmode":"run_in_cloud_side"})"));
  EXPECT_EQ(changes.last()[0]["data_type"], "cloud_game_info");

  info.set_predownload_game_mode(parse(R"({"cloud_game_runmode":"predownload","pkg_game_runmode":"p"})"));
  EXPECT_TRUE(includes(pkg_info(), R"({"cloud_game_runmode":"predownload","pkg_game_runmode":"p"})"));
  EXPECT_EQ(info.get_cloud_game_info()["cloud_game_runmode"], "run_in_cloud_side");
}

TEST_P(PackageInfoTest, StoredCloudInfoComesBackUnderThePackagesOwnMode) {
  use<PackageInfo>().set_cloud_game_info(parse(R"({"cloud_game_mode":"cloud","note":1})"));
  EXPECT_NE(error_of([&] { use<PackageInfo>().set_cloud_game_info("rubbish"); }), "");
  restart();
  EXPECT_EQ(show(use<PackageInfo>().get_cloud_game_info()),
            R"({"cloud_game_mode":"unknown","cloud_game_runmode":"run_in_normal_mode","note":1})");
}

TEST_P(PackageInfoTest, AMalformedChannelGivesWayToTheFallbacks) {
  package().meta().set("channel_id", 5150);
  for (const char* stored : {"3e3", "3ezz", "+1"}) {
    restart();
    package().meta().set("channel", stored);
    const Value expected = os() == Os::kWindows ? "5150" : call("vuvodez", "Sysinfo.qk_channel_id").first();
    EXPECT_EQ(use<PackageMeta>().get_channel(), expected.text()) << stored;
  }
  restart();
  use<Config>().set_config("multi_regions_enabled", true);
  EXPECT_EQ(use<PackageMeta>().get_channel(), "998236");
}

TEST_P(PackageInfoTest, MetaValuesAreKeptOnceFound) {
  package().add_sdk("FB");
  PackageMeta& meta = use<PackageMeta>();
  EXPECT_TRUE(meta.get_meta_config("").is_nil());
  meta.record();
  EXPECT_EQ(meta.get_game_id(), "100001");
  EXPECT_EQ(meta.get_ptid(), "");
  meta.record().update(map({{"game_id", "2"}, {"ptid", "beta"}}));
  EXPECT_EQ(meta.get_game_id(), "100001");
  EXPECT_EQ(meta.get_ptid(), "beta");

  meta.get_display_sdk_infos().clear();
  EXPECT_TRUE(meta.get_display_sdk_infos().has("FB"));
  EXPECT_TRUE(meta.get_parent_pkg_id().is_nil());
  EXPECT_EQ(logged("get_parent_pkg_id return nil!"), 1);
  EXPECT_EQ(logged("[l]get_parent_pkg_id"), 0);
}

TEST_P(PackageInfoTest, WhatJsonCannotCarryIsRefusedWhereTheGameSetsIt) {
  const Value function = Callback([] {});
  for (const char* setter : {"set_pkg_info", "set_install_referrer", "set_channel_cloud_game_tag",
                             "set_predownload_game_mode", "set_cloud_game_info"}) {
    SCOPED_TRACE(setter);
    const Value value =
        std::string_view(setter) == "set_install_referrer" ? function : map({{"f", function}});
    EXPECT_EQ(error_of([&] { call("user_info_manager", setter, {value}); }),
              "a value that JSON cannot carry");
  }
  EXPECT_TRUE(json::encode(pkg_info()).has_value());
  EXPECT_EQ(error_of([&] { call("protocal.vuvodez_qk_protocal", "set_si", {function}); }),
            "si must be what JSON carries");
}

}  // namespace
}  // namespace vuvodez::test
