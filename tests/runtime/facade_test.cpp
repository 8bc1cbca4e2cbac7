#include "sandbox/backend/profile_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/feature_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/app_store.h"
#include "vuvodez/runtime/facade_services.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/support.h"

namespace vuvodez::test {
namespace {

class FacadeTest : public GameTest {
 public:
  DeviceProfile& profile() { return host().service<DeviceService>().profile(); }
  FeatureService& features() { return host().service<FeatureService>(); }

  // What the function answers to a callback after the arguments.
  Values answer(std::string_view function, Values arguments = {}) {
    const Spy spy;
    arguments.push(spy);
    call("vuvodez", function, arguments);
    settle();
    return spy.only();
  }
};
VUVODEZ_ON_EVERY_OS(FacadeTest);

class PhoneFacadeTest : public FacadeTest {};
VUVODEZ_ON_MOBILE(PhoneFacadeTest);

TEST_P(FacadeTest, ServerMillisecondsIgnoreTheDevicesDate) {
  ServerTime& time = use<ServerTime>();
  EXPECT_EQ(time.time_ms(), 0);
  EXPECT_FALSE(time.did_sync_sever_time());
  time.set_time_diff(-2.5);
  EXPECT_EQ(time.time(), sdk().wall_time() - 3);

  time.set_server_ms(1'700'000'000'000.5);
  wait(1250ms);
  host().shift_wall_clock(1h);
  EXPECT_EQ(time.time_ms(), 1'700'000'001'250);
  EXPECT_TRUE(time.did_sync_sever_time());
}

TEST_P(FacadeTest, AnOlderHostGetsFallbacks) {
  for (const char* name : {"system_ms", "bin_version", os() == Os::kIos ? "system_clock2" : "system_clock"}) {
    host().remove(name);
  }
  wait(1250ms);
  EXPECT_EQ(use<ServerTime>().system_ms(), sdk().wall_time() * 1000);
  EXPECT_EQ(use<ServerTime>().system_clock(), sdk().wall_time() * 1000);
  EXPECT_EQ(call("vuvodez", "Sysinfo.bin_version").first(), "1.0.0");
  EXPECT_EQ(call("vuvodez", "CONFIG.get_config", {"bin_version"}).first(), 1);
}

TEST_P(FacadeTest, TheLanguageTakesTheScriptOfItsArea) {
  const struct {
    const char *language, *country, *script, *result;
  } cases[] = {{"zh", "TW", "", "zh-hant"}, {"en", "TW", "", "en"}, {"ZH", "CN", "Hans", "zh-hans"}};
  for (const auto& c : cases) {
    profile().language = c.language;
    profile().country = c.country;
    profile().language_script = c.script;
    restart();
    EXPECT_EQ(call("vuvodez", "Sysinfo.language_and_script").first(), c.result) << c.language << c.country;
  }
}

TEST_P(FacadeTest, AnyOtherNameOfTheSystemCountsAsIos) {
  host().define("os", [] { return "Android"; });
  EXPECT_EQ(sdk().os(), Os::kIos);
  EXPECT_EQ(call("vuvodez", "CONFIG.get_config", {"os"}).first(), "ios");
  EXPECT_EQ(call("vuvodez", "Sysinfo.os").first(), "Android");
}

TEST_P(FacadeTest, MakesValueStoresForCallersByName) {
  const auto stored = [this](std::string_view family, std::string_view key) {
    return call("vuvodez", concat(family, ".get"), {key}).first();
  };
  const Value lost = call("vuvodez", "LazyKeyStore.New", {"lost", {}, true, 1}).first();
  lost["set"].callback()(map({{"a", 1}}));
  EXPECT_EQ(stored("UnRecoverKeyStore", "lost"), R"({"a":1})");
  EXPECT_EQ(stored("KeyStore", "lost").is_nil(), os() == Os::kIos);

  const Value kept = call("vuvodez", "LazyKeyStore.New", {"kept", true}).first();
  kept["set"].callback()("later");
  EXPECT_TRUE(stored("KeyStore", "kept").is_nil());
  kept["save"].callback()();
  EXPECT_EQ(stored("KeyStore", "kept"), "later");
  kept["delete"].callback()();
  EXPECT_TRUE(kept["get"].callback()().first().is_nil());

  const Value preference = call("vuvodez", "SPKeyStore.New", {"file", "key"}).first();
  EXPECT_EQ(preference["set"].callback()("v", true).first(), os() != Os::kWindows);
  EXPECT_EQ(preference["is_empty"].callback()().first(), os() == Os::kWindows);
}

TEST_P(FacadeTest, NoticesTheFirstStartOfEveryVersion) {
  const auto start = [&] {
    restart();
    use<FacadeServices>().is_override_install_startup();
    return use<FacadeServices>().is_override_install_startup();
  };
  EXPECT_TRUE(start());
  EXPECT_FALSE(start());
  profile().app_version = "1.1.0";
  EXPECT_TRUE(start());
}

TEST_P(FacadeTest, LoadstringNeitherRunsNorLogsItsText) {
  int evaluations = 0;
  host().define(host_names::kEvaluate, [&] {
    ++evaluations;
    return Values{true, map()};
  });
  use<Log>().open_log(true);
  call("vuvodez", "loadstring", {""});
  call("vuvodez", "loadstring", {"steal()"});
  EXPECT_EQ(logged("loadstring fail: "), 1);
  EXPECT_EQ(logged("steal()"), 0);
  EXPECT_EQ(evaluations, 0);
}

TEST_P(FacadeTest, OnlyAPhoneEndsTheProcess) {
  const std::string error = error_of([&] { use<FacadeServices>().kill_game_process(); });
  EXPECT_EQ(error, os() == Os::kWindows ? "kill_app 需要实现" : "");
  EXPECT_EQ(features().was_killed(), os() != Os::kWindows);
}

TEST_P(FacadeTest, OnlyIosHasTheStoreOperations) {
  use<AppStoreTools>().appstore_write_comment("");
  use<AppStoreTools>().appstore_write_comment("123");
  EXPECT_EQ(host().calls("appstore_write_comment").size(), os() == Os::kIos ? 1u : 0u);
  EXPECT_EQ(logged("base#utilsappId can not be null or empty"), 1);
}

TEST_P(FacadeTest, SavesAnImageOrSaysWhyNot) {
  // Each answer, a failure too, comes at a later tick.
  const auto save = [&](std::string_view params) {
    const Spy spy;
    call("vuvodez", "save_image_to_album", {parse(params), spy});
    EXPECT_EQ(spy.count(), 0u) << "never inside the call: " << params;
    settle();
    return show(spy.only());
  };
  constexpr std::string_view kImage = R"({"type":"base64","data":"aW1hZ2U="})";
  if (os() == Os::kWindows) {
    EXPECT_EQ(save(kImage), R"([false,{"code":-1,"msg":"not support"}])");
    return;
  }
  EXPECT_EQ(save(kImage), "[true]");
  EXPECT_EQ(features().album(), std::vector<std::string>{"image"});
  EXPECT_EQ(save(R"({"type":"url","data":""})"), R"([false,{"code":-2,"msg":"invalid params"}])");
  EXPECT_EQ(save(R"({"type":"base64","data":"!"})"), R"([false,{"code":-4,"msg":"save file failed"}])");

  use<DeviceFeatures>().save_to_album.wrap([](Args args) { args[3].callback()(map({{"code", 0}})); });
  EXPECT_EQ(show(answer("save_image_to_album", {parse(kImage)})),
            R"([false,{"code":-8,"msg":"save albums failed"}])");
}

// The host removes the temporary file once the album has it, unless the storage guard keeps it.
TEST_P(FacadeTest, TheAlbumLeavesATemporaryFileThatIsKept) {
  if (os() == Os::kWindows) return;
  const std::string folder = use<FileSystem>().get_ext_file_dir();
  const auto files = [&] { return disk::listing(disk::local_path(os(), folder), false).size(); };
  const Value image = parse(R"({"type":"base64","data":"aW1hZ2U="})");
  const size_t before = files();
  EXPECT_EQ(show(answer("save_image_to_album", {image})), "[true]");
  EXPECT_EQ(files(), before);
  use<StorageGuard>().keep("test", folder);
  EXPECT_EQ(show(answer("save_image_to_album", {image})), "[true]");
  EXPECT_EQ(files(), before + 1);
  EXPECT_EQ(features().album().size(), 2u);
}

// Many saves within one second, before the album has taken any of them: each keeps its own temporary file.
TEST_P(FacadeTest, SavesInOneSecondEachKeepTheirOwnImage) {
  if (os() == Os::kWindows) return;
  constexpr int kSaves = 200;
  // The album takes each file a little later, as a phone's does.
  std::vector<Values> waiting;
  use<DeviceFeatures>().save_to_album.wrap([&](Args args) {
    waiting.emplace_back(args);
    return Values{};
  });
  std::vector<std::string> sent;
  int saved = 0;
  for (int i = 0; i < kSaves; ++i) {
    sent.push_back(concat("image ", i));
    const Value params = map({{"type", "base64"}, {"data", use<Crypt>().base64encode(sent.back())}});
    call("vuvodez", "save_image_to_album", {params, Callback([&](bool ok) { saved += ok ? 1 : 0; })});
  }
  for (const Values& args : waiting) args[0].callback()(args[1], args[2], args[3]);
  settle();
  EXPECT_EQ(saved, kSaves);
  std::vector<std::string> album = features().album();
  std::sort(album.begin(), album.end());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(album, sent);
}

TEST_P(FacadeTest, CollectsDynamicParametersFromEveryProbe) {
  host().sync_function(host_names::kHeapInUse, [] { return 3.6 * 1024 * 1024; });
  sdk();
  wait(5s);
  const Value record = answer("Sysinfo.async_get_dynamic_params")[0];
  EXPECT_TRUE(includes(record, R"({"cpu":6,"cpu_total":48,"mem":500000,"network":"wifi","script_mem":4})"));
  EXPECT_GE(record["runtime"].integer_or(0), 4);
  EXPECT_EQ(record["temperature"].is_number(), os() == Os::kAndroid);
  EXPECT_EQ(record["gpu1"], os() == Os::kIos ? Value() : "Sample Sample GPU");
  EXPECT_TRUE(includes(
      record, os() == Os::kWindows
                  ? R"({"gpu1_memory":4096,"mem_total_phys":7812500,"storage_info_C_total_size":125000000})"
                  : R"({"mem_total_phys":"","storage_info_internal_total_size":125000000})"));
}

TEST_P(FacadeTest, StaticParametersSurviveAFailedScoreQuery) {
  game().init();
  backend().service<ProfileService>().device_score = map({{"cpu", 70}, {"gpu", 80}});
  backend().script("/device_score/evaluate", Response::failure(403));
  EXPECT_TRUE(includes(answer("Sysinfo.async_get_static_params")[0], R"({"cpu_score":"","gpu_score":""})"));

  const Value record = answer("Sysinfo.async_get_static_params")[0];
  EXPECT_TRUE(includes(record, R"({"cpu_score":70,"gpu_score":80})"));
  EXPECT_TRUE(record["device"].text().ends_with(" " + profile().model));
  EXPECT_TRUE(record["res"].has_text());
}

TEST_P(PhoneFacadeTest, PreOrderItemsAreAskedForOnceAndThenCheckedAtTheServer) {
  game().init();
  EXPECT_EQ(show(answer("get_pre_order_status")), "[true,false]");
  EXPECT_TRUE(backend().requests("reserve.check*").empty());

  features().pre_order_items = list({"too late"});
  backend().script("reserve.check*",
                   Response::json(parse(R"({"state":{"code":2000000},"data":{"isReserveUser":true}})")));
  EXPECT_EQ(show(answer("get_pre_order_status")), "[true,true]");
  EXPECT_EQ(show(backend().requests("reserve.check*").at(0).json()["data"]["reserveIds"]), "[]");

  backend().script("reserve.check*", Response::failure(403), Backend::kAlways);
  EXPECT_EQ(show(answer("get_pre_order_status")), "[false]");
}

TEST_P(PhoneFacadeTest, TheBrowserOpensCustomerServiceWithThePackage) {
  game().acquire();
  use<Support>().open(false, "my game");
  settle();
  const std::vector<std::string>& opened = host().service<DeviceService>().opened_urls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(Request("GET", opened[0]).query()["cb"], "https://demo-cs.example.com?package=my%20game");
}

}  // namespace
}  // namespace vuvodez::test
