/*
 * Tests what the SDK reports about the device, the app and its ids, and what it answers when the
 * host is silent, slow or lacks a function. A test changes the simulated device through profile()
 * or replaces host functions, then asks either the Sysinfo object directly or the same operation
 * by name. Some values are kept for the process and some in the key store, so tests change the
 * profile between questions and use restart() to begin a new process over the same storage. Waits
 * are split just short of a deadline and just past it to pin the time at which a probe is given
 * up.
 */
#include "vuvodez/platform/sysinfo.h"

#include <cmath>

#include "sandbox/host/device_service.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez::test {
namespace {

template <class Base>
class WithSysinfo : public Base {
 protected:
  // The base is a template parameter, so this-> and the template keyword are needed to reach its
  // members.
  Sysinfo& sysinfo() { return this->template use<Sysinfo>(); }
  DeviceProfile& profile() { return this->host().template service<DeviceService>().profile(); }
  // Goes in by the public name, as the game would, and returns what the call itself answers. An
  // operation that answers through a callback is asked through answer_of().
  Values ask(std::string_view name, Args args = {}) {
    return this->call("vuvodez", concat("Sysinfo.", name), args);
  }
  // What an operation that takes only a callback answers.
  Values answer_of(std::string_view name) {
    // Fails unless the callback has run exactly once by the time settle() returns, so it does not
    // suit an operation whose answer waits for a timeout.
    const Spy answer;
    ask(name, {answer});
    this->settle();
    return answer.only();
  }
};

using SysinfoTest = WithSysinfo<SdkTest>;
using AndroidSysinfoTest = WithSysinfo<SdkTestOn<Os::kAndroid>>;
using IosSysinfoTest = WithSysinfo<SdkTestOn<Os::kIos>>;
using PcSysinfoTest = WithSysinfo<SdkTestOn<Os::kWindows>>;
VUVODEZ_ON_EVERY_OS(SysinfoTest);

// A misspelt command is a complaint, and a misspelt function reads as nil or as the neutral answer.
TEST_P(SysinfoTest, EveryGetterReachesTheHost) {
  const std::map<Os, std::string> own_getters = {
      {Os::kAndroid,
       "android_id oaid gaid get_manufacturer is_accessibility_enable wifi get_cpu_detail opengl density "
       "get_cpu_model get_cpu_max_freq network_type_name device_with_android_id get_boot_time app_name "
       "package_name app_version_code launch_time mobile_info network_current_state"},
      {Os::kIos,
       "idfv machine hw_machine get_audio_category sysinfo_mivo_ext_info device_with_android_id "
       "get_boot_time "
       "app_name package_name app_version_code launch_time mobile_info network_current_state"},
      {Os::kWindows, "si install_time update_time get_cpu_model get_cpu_max_freq memory_info"}};
  // The closing space keeps the last shared name apart from the first platform name when the two
  // lists are joined and split.
  const std::string shared_getters =
      "pzdid idfa device_id uuid app_version_name is_passive_mode sysinfo_ios_app_on_mac model brand "
      "os_version "
      "get_user_agent country language time_zone network_type get_cpu_cores_count cpu_monitor_enable memory "
      "get_storage_info storage battery launch_battery screen screen_width screen_height cutout "
      "is_audio_mute_listen_open ";
  // On a PC some values are known only after the warm-up has answered, so the SDK must start and
  // settle before the getters are asked.
  sdk();
  settle();
  for (const std::string& getter : split(shared_getters + own_getters.at(os()), ' ')) {
    // A nil, an empty text or -1 is what a getter gives when the host did not answer. The
    // simulated device has a real value for each name, so any of these means that the question did
    // not arrive.
    const Value value = ask(getter).first();
    EXPECT_FALSE(value.is_nil() || value == "" || value == Value(-1)) << getter;
  }

  EXPECT_TRUE(includes(answer_of("cpu_usage")[0], R"({"succ":true,"usage":48})"));
  EXPECT_TRUE(includes(answer_of("memory_detail")[0], R"({"appPSS":512000000})"));
  EXPECT_TRUE(includes(answer_of("network_current_state_async")[0], R"({"succ":true,"state":2})"));
  EXPECT_EQ(answer_of("get_screen_refresh_rate")[0]["device_rate_max"], os() == Os::kAndroid ? 120 : 60);
  EXPECT_EQ(answer_of("content_size")[0], profile().width);
  // Only Windows answers true here.
  EXPECT_EQ(answer_of("get_disk_info_async")[0], os() == Os::kWindows);
  EXPECT_EQ(call("vuvodez", "Sdkinfo.getSDKVersionName", {"VUVODEZ"}).first(), "2.12.0");
  EXPECT_TRUE(call("vuvodez", "Sdkinfo.getSDKVersionName", {"ABSENT"}).first().is_nil());
}

TEST_P(SysinfoTest, DeviceInfoAnswersOnceWithWhatHasArrived) {
  const Spy whole, partial, refused;
  // cpu is asked for twice but counts once, and gpu is not a type this call knows. That leaves
  // cpu, memory and battery, so 3 entries; Windows has no battery entry and gives 2.
  sysinfo().device_info({"cpu", "gpu", "cpu", "memory", "battery"}, whole);
  settle();
  EXPECT_TRUE(includes(whole.only()[1], R"({"cpu":{"usage":48},"memory":{"appPSS":512000000}})"));
  EXPECT_EQ(whole.only()[1].size(), os() == Os::kWindows ? 2u : 3u);

  const std::string_view memory_probe = os() == Os::kAndroid ? "SYSINFO_MEMORY_V2" : "sysinfo_memory";
  host().hold_replies(memory_probe);
  sysinfo().device_info({"cpu", "memory"}, partial);
  // The call waits 3 seconds for its parts. At 2900 ms it is still silent; at 3000 ms it answers
  // with what it has, and memory stands there as an empty map.
  wait(2900ms);
  EXPECT_EQ(partial.count(), 0u);
  wait(100ms);
  // The late memory reply must neither call the second callback again nor reach the first.
  host().release_replies(memory_probe);
  settle();
  EXPECT_EQ(partial.only()[1]["cpu"]["usage"], 48);
  EXPECT_EQ(show(partial.only()[1]["memory"]), "{}");
  EXPECT_EQ(whole.count(), 1u);

  // The refusal comes inside the call, so no settle() is needed before reading it.
  sysinfo().device_info({"gpu"}, refused);
  EXPECT_EQ(show(refused.only()), R"([false,"get type count zero"])");
}

TEST_P(SysinfoTest, ASilentMemoryProbeOnlyDelaysTheDynamicParameters) {
  host().hold_replies(os() == Os::kAndroid ? "SYSINFO_MEMORY_V2" : "sysinfo_memory");
  const Spy answer;
  ask("async_get_dynamic_params", {answer});
  wait(2900ms);
  EXPECT_EQ(answer.count(), 0u);
  wait(100ms);
  EXPECT_EQ(answer.count(), 1u);
  // The probe is never released. Waiting on shows that no second answer follows the one given
  // after 3 seconds, which simply lacks mem.
  wait(10s);
  EXPECT_EQ(answer.only()[0]["cpu_total"], 48);
  EXPECT_FALSE(answer.only()[0].has("mem"));
}

TEST_P(SysinfoTest, RunTimeIsNeverNegative) {
  const auto run_time = [this] {
    // The fallback of -1 cannot pass for the expected 0, so a missing run_time fails the test.
    return os() == Os::kWindows ? answer_of("run_time_async")[0]["run_time"].integer_or(-1)
                                : sysinfo().run_time();
  };
  // The launch lies 300 ms in the future, as a host clock finer than the SDK's whole seconds can
  // give. The run time is then held at 0, and 10 seconds later it is 10000 - 300 = 9700.
  const int64_t launch = sdk().wall_time() * 1000 + 300;
  // Each platform asks for the launch time in its own way: by a command, by a function that
  // returns it, or on Windows by one that replies with a record.
  host().sync_command("SYSINFO_LAUNCH_TIME", [launch](const Command&) { return launch; });
  host().sync_function("sysinfo_launch_time", [launch] { return launch; });
  if (os() == Os::kWindows) {
    host().async_function("sysinfo_launch_time", [launch](Reply reply) {
      reply.json(map({{"succ", true}, {"launch_time", launch}}));
    });
  }
  EXPECT_EQ(run_time(), 0);
  wait(10s);
  EXPECT_EQ(run_time(), 9700);
}

TEST_F(AndroidSysinfoTest, AsksAgainOnlyForWhatTheHostDidNotHave) {
  // An empty id is not kept, so the next question reaches the host again. Once "first" has arrived
  // it stays, and idfa() gives the same id although the host now offers another.
  profile().pzdid = "";
  EXPECT_EQ(sysinfo().pzdid(), "");
  profile().pzdid = "first";
  EXPECT_EQ(sysinfo().pzdid(), "first");
  profile().pzdid = "second";
  EXPECT_EQ(sysinfo().idfa(), "first");

  EXPECT_EQ(sysinfo().model(), "Sample Phone 1");
  EXPECT_EQ(call("vuvodez", "get_device_info_list").first()["os_version"], "33");
  // Model and OS version come from one list that is fetched once and then reused.
  EXPECT_EQ(host().calls("SYSINFO_STATIC_LIST").size(), 1u);
}

TEST_F(AndroidSysinfoTest, ASilentHostGivesTheDefaults) {
  for (const char* code :
       {"SYSINFO_NETWORK_TYPE", "SYSINFO_NETWORK_TYPE_NAME", "SYSINFO_NETWORK_CURRENT_STATE",
        "SYSINFO_AUDIO_MUTE_INFO", "IS_SUPPORT_HARDWARE_INFO", "SYSINFO_SCREEN_CONTENT_SIZE"}) {
    host().remove_command(code);
  }
  EXPECT_EQ(sysinfo().network_type(), 3);
  EXPECT_EQ(sysinfo().network_type_name(), "");
  EXPECT_EQ(sysinfo().network_current_state(), 0);
  EXPECT_EQ(show(answer_of("get_audio_mute_info")), R"([false,-1,"native error"])");
  EXPECT_EQ(show(answer_of("get_hardware_info")), "[{}]");
  // Without a callback the operation returns no value at all, not even an empty map.
  EXPECT_TRUE(ask("get_hardware_info").empty());

  const Spy size;
  sysinfo().content_size(size);
  // The host never answers, so after 3 seconds the callback gets the default size and the timeout
  // is logged once.
  wait(3s);
  EXPECT_EQ(show(size.only()), "[1080,2400]");
  EXPECT_EQ(logged("content_size timeout, return default:1080, 2400"), 1);
}

TEST_F(AndroidSysinfoTest, PassesArgumentsUnderTheHostsNames) {
  profile().installed_apps = {"com.other"};
  profile().manifest.set("level", "7");
  EXPECT_TRUE(sysinfo().is_app_install("com.other"));
  EXPECT_FALSE(sysinfo().is_app_install("com.absent"));
  EXPECT_TRUE(sysinfo().can_resolve_activity("com.other", ".Main"));
  // The manifest holds the text "7"; asking for it as an int turns it into a number.
  EXPECT_EQ(sysinfo().manifest_meta_data("int", "level"), 7);
  // Only the text "true" says yes.
  host().sync_command("HAS_PKG_INSTALLED", [](const Command&) { return map({{"value", true}}); });
  EXPECT_FALSE(sysinfo().is_app_install("com.other"));

  const Spy battery;
  sysinfo().battery_ext({"voltage"}, battery);
  settle();
  // The temperature was not asked for, yet the answer holds it as 0.
  EXPECT_TRUE(includes(battery.only()[0], R"({"voltage":4.1,"temperature":0})"));
}

TEST_F(AndroidSysinfoTest, ReportsMissingCpuDataOnceWhileTheAppsDataLasts) {
  Analytics analytics(*this);
  EXPECT_TRUE(includes(answer_of("get_hardware_info")[0],
                       R"({"cpu":{"max_freq":2800},"memory":{"total_size":8000}})"));
  EXPECT_TRUE(analytics.actions("hardware_info_error").empty());

  // A restart is needed for the changed value to be seen, since the process keeps the hardware
  // data it has read.
  profile().cpu_max_freq = -1;
  restart();
  EXPECT_EQ(answer_of("get_hardware_info")[0]["cpu"]["max_freq"], -1);
  EXPECT_EQ(analytics.action("hardware_info_error")["type"], "cpu_max_freq_empty");

  analytics.clear();
  profile().cpu_model = "";
  // A second kind of missing value is not reported, because the mark that a report was sent is
  // stored with the app's data and covers both kinds. Clearing that data allows one more report;
  // both values are missing by then, and it names the model.
  restart();
  answer_of("get_hardware_info");
  EXPECT_TRUE(analytics.actions("hardware_info_error").empty());
  host().service<KeyStoreService>().clear_app_data();
  restart();
  answer_of("get_hardware_info");
  EXPECT_EQ(analytics.action("hardware_info_error")["type"], "cpu_model_empty");
}

TEST_F(IosSysinfoTest, PzdidOutlivesTheAppsDataAndIsSharedWithItsGroup) {
  EXPECT_EQ(sysinfo().pzdid(), "ios-pzdid-0001");
  // Without a configured share group, the id is shared under the app's own package name.
  EXPECT_EQ(use<KeyStore>().get_group("com.example.game")["pzdid"], "ios-pzdid-0001");

  profile().pzdid = "another";
  // The package now names a share group. The stored id wins over the one the host offers and is
  // copied into the new group as well.
  host().service<SamplePackage>().add_sdk("CLOUD_GAME", {}, map({{"keychain_share_group", "shared"}}));
  host().service<KeyStoreService>().clear_app_data();
  restart();
  EXPECT_EQ(sysinfo().pzdid(), "ios-pzdid-0001");
  EXPECT_EQ(use<KeyStore>().get_group("shared")["pzdid"], "ios-pzdid-0001");
}

// A start while the keychain cannot be read (a locked device) uses the host's pzdid for the process and
// writes it nowhere: the stored one, shared with the group, stays.
TEST_F(IosSysinfoTest, APzdidAskedWhileTheKeychainCannotBeReadIsNotWrittenOverTheStoredOne) {
  EXPECT_EQ(sysinfo().pzdid(), "ios-pzdid-0001");
  profile().pzdid = "another";
  // Ends the process that knows the id, so that the next question has to go to the keychain, which
  // then fails.
  restart();
  KeyStoreService& stores = host().service<KeyStoreService>();
  stores.fail_reads([] { return true; });
  EXPECT_EQ(sysinfo().pzdid(), "another");
  stores.fail_reads({});
  // A read that succeeds again writes what the stores held meanwhile.
  EXPECT_EQ(use<KeyStore>().get("pzdid"), "ios-pzdid-0001");
  EXPECT_EQ(use<KeyStore>().get_group("com.example.game")["pzdid"], "ios-pzdid-0001");
  // The borrowed id lasted for one process: the next one reads the keychain again and finds the
  // stored id.
  restart();
  EXPECT_EQ(sysinfo().pzdid(), "ios-pzdid-0001");
}

TEST_F(IosSysinfoTest, AnEmptyPzdidLastsForTheProcessOnly) {
  profile().pzdid = "";
  // Unlike on Android, an empty answer is kept too, so the host's later id is not seen until a
  // restart.
  EXPECT_EQ(sysinfo().pzdid(), "");
  profile().pzdid = "late";
  EXPECT_EQ(sysinfo().pzdid(), "");
  restart();
  EXPECT_EQ(sysinfo().pzdid(), "late");
}

TEST_F(IosSysinfoTest, DerivesLanguageChannelAndUserAgent) {
  host().service<SamplePackage>().add_sdk("KESGAMES");
  profile().user_agent = "unknown";
  EXPECT_EQ(sysinfo().language_script(), "");
  profile().language = "zh";
  profile().language_script = "Hant";
  EXPECT_EQ(sysinfo().language(), "zh");
  EXPECT_EQ(sysinfo().language_script(), "Hant");

  EXPECT_EQ(sysinfo().qk_channel_id(), "998233");
  use<Config>().set_config("multi_regions_enabled", true);
  // The same package gives no channel id once multi_regions_enabled is set, so the config is read
  // at each question and not just at start.
  EXPECT_EQ(sysinfo().qk_channel_id(), "");

  // "unknown" is returned only for want of better and is not kept, so the second source is tried
  // when it appears. A real answer is kept, and the profile's later one is ignored.
  EXPECT_EQ(sysinfo().get_user_agent(), "unknown");
  host().sync_function("_sysinfo_get_user_agent_jf", [] { return "second source"; });
  EXPECT_EQ(sysinfo().get_user_agent(), "second source");
  profile().user_agent = "late";
  EXPECT_EQ(sysinfo().get_user_agent(), "second source");
}

TEST_F(IosSysinfoTest, WorksOutTheCutout) {
  // At scale 2 the screen is 828 by 1792 pixels, and the rectangles are in pixels. The cutout lies
  // at the top, bottom, left or right for orientations 1 to 4: 1792 - 66 = 1726 from the top, 828
  // - 60 = 768 from the left. An unknown orientation gives an empty rectangle, and a model without
  // a cutout gives one of height 0.
  profile().width = 414;
  profile().height = 896;
  profile().scale = 2;
  const std::tuple<const char*, int, const char*> cases[] = {
      {"iPhone XR", 1, R"({"x":0,"y":0,"width":828,"height":66})"},
      {"iPhone XR", 2, R"({"x":0,"y":1726,"width":828,"height":66})"},
      {"iPhone XS", 3, R"({"x":0,"y":0,"width":60,"height":1792})"},
      {"iPhone XS", 4, R"({"x":768,"y":0,"width":60,"height":1792})"},
      {"iPhone XS", 0, R"({"x":0,"y":0,"width":0,"height":0})"},
      {"iPhone 8", 1, R"({"x":0,"y":0,"width":828,"height":0})"}};
  for (const auto& [model, orientation, rectangle] : cases) {
    profile().model = model;
    profile().orientation = orientation;
    EXPECT_TRUE(includes(sysinfo().cutout()["cutout_rects"].at(0), rectangle)) << model << orientation;
  }

  sysinfo().update_screen_scale_ratio(0.3);
  // The three bad ratios must leave 0.3 in place. The cast is needed because NAN is a float, and a
  // braced list in a range-based for must hold one type.
  for (const double ignored : {1.5, -HUGE_VAL, static_cast<double>(NAN)})
    sysinfo().update_screen_scale_ratio(ignored);
  const Value scaled = answer_of("cutout_async")[0];
  // The ratio scales the asynchronous answer and drops the fraction: 828 * 0.3 = 248.4 becomes
  // 248, and 88 * 0.3 = 26.4 becomes 26. The direct call below still gives the unscaled 88.
  EXPECT_EQ(scaled["cutout_rects"].at(0)["width"], 248);
  EXPECT_TRUE(includes(scaled["safe_inset"], R"({"top":26,"bottom":20})"));
  EXPECT_EQ(sysinfo().cutout()["safe_inset"]["top"], 88);
}

TEST_F(IosSysinfoTest, TellsWhyThereIsNoMuteState) {
  EXPECT_EQ(show(answer_of("get_audio_mute_info")), R"([true,{"isMute":false}])");
  // A reply without values and a text that is not JSON both end in false and -1; only the message
  // tells them apart.
  host().async_function("sysinfo_audio_mute_info", [](Reply reply) { reply.values(); });
  EXPECT_EQ(show(answer_of("get_audio_mute_info")), R"([false,-1,"native error"])");
  host().async_function("sysinfo_audio_mute_info", [](Reply reply) { reply.values({"{"}); });
  EXPECT_EQ(show(answer_of("get_audio_mute_info")), R"([false,-1,"json decode error"])");
}

TEST_F(PcSysinfoTest, KnowsTheComputerOnceTheWarmUpHasAnswered) {
  // The direct getters do not wait: until the warm-up's replies are in, they give the neutral ""
  // and -1.
  EXPECT_EQ(sysinfo().model(), "");
  EXPECT_EQ(sysinfo().get_cpu_cores_count(), -1);
  settle();
  EXPECT_EQ(sysinfo().model(), "Sample Tower");
  EXPECT_EQ(show(answer_of("get_computer_info_async")),
            R"([true,{"brand":"Sample Computers","model":"Sample Tower"}])");
  // The asynchronous question was answered from what the warm-up had fetched, without a second
  // call to the host.
  EXPECT_EQ(host().calls("get_computer_info_async").size(), 1u);
  EXPECT_TRUE(includes(answer_of("get_hardware_info")[0],
                       R"({"cpu":{"core_num":8},"gpus":[{"model":"Sample GPU"}],"model":"Sample Tower"})"));
}

TEST_F(PcSysinfoTest, GivesUpOnASlowGpuProbe) {
  host().hold_replies("get_gpu_info_async");
  const Spy gpu, hardware;
  sysinfo().get_gpu_info(gpu);
  sysinfo().get_hardware_info(hardware);
  // The probe is given up somewhere between 5.9 and 7 seconds. The reply released after that must
  // not call either callback a second time.
  wait(5900ms);
  EXPECT_EQ(gpu.count(), 0u);
  wait(1100ms);
  host().release_replies("get_gpu_info_async");
  settle();
  EXPECT_EQ(show(gpu.only()), "[{}]");
  EXPECT_EQ(hardware.only()[0]["cpu"]["model"], "Sample CPU 8");
  // The GPU entry is left out, while the parts that did arrive are still given.
  EXPECT_FALSE(hardware.only()[0].has("gpus"));
}

TEST_F(PcSysinfoTest, KeepsTheFirstMachineIdThatIsNotEmpty) {
  profile().pzdid = "";
  // An empty id is neither stored nor kept in memory, so the host is asked again at the next
  // question.
  EXPECT_EQ(sysinfo().idfa(), "");
  EXPECT_TRUE(use<KeyStore>().get("mv_win_ut").is_nil());
  profile().pzdid = "soon";
  EXPECT_EQ(sysinfo().idfa(), "soon");  // Asked again within the same process.

  use<KeyStore>().set("mv_win_ut", "");  // An empty id that an older version stored.
  for (const char* offered : {"first", "second"}) {
    profile().pzdid = offered;
    // The first restart finds the stored empty text, treats it as no id and stores "first". The
    // second finds that id and ignores the new offer.
    restart();
    EXPECT_EQ(sysinfo().device_id(), "first");
  }
  EXPECT_EQ(logged("win idfa:first, is_cache:true"), 1);

  const size_t questions = host().calls("sysinfo_idfa").size();
  restart();
  EXPECT_EQ(sysinfo().pzdid(), "first");
  // With an id in the store, the host is not asked at all.
  EXPECT_EQ(host().calls("sysinfo_idfa").size(), questions);
}

TEST_F(PcSysinfoTest, AnOlderHostGivesTheDefaults) {
  for (const char* name : {"get_cpu_info_async", "get_disk_info_async", "sysinfo_window_size",
                           "sysinfo_os_version", "sysinfo_memory_info", "is_passive_mode"}) {
    host().remove(name);
  }
  // A time that arrives as text loses its fraction, so "12.7" gives 12, and a text that is no
  // number gives -1.
  host().sync_function("sysinfo_install_time", [] { return "12.7"; });
  host().sync_function("sysinfo_update_time", [] { return "never"; });

  EXPECT_EQ(show(answer_of("get_cpu_info_async")), R"([false,-1,""])");
  EXPECT_EQ(show(answer_of("get_disk_info_async")), R"([false,-1,"native is old version"])");
  EXPECT_EQ(show(answer_of("get_hardware_info")), "[{}]");
  // Without a window size the screen falls back to 1920 by 1080, and the scale of -1 marks it as
  // unknown.
  EXPECT_EQ(show(sysinfo().screen()), R"({"height":1080,"scale":-1,"width":1920})");
  EXPECT_EQ(sysinfo().os_version(), "windows");
  EXPECT_EQ(sysinfo().memory_info()["AvailPhys"], -1);
  EXPECT_TRUE(sysinfo().is_passive_mode().is_nil());
  EXPECT_EQ(sysinfo().install_time(), 12);
  EXPECT_EQ(sysinfo().update_time(), -1);
}

}  // namespace
}  // namespace vuvodez::test
