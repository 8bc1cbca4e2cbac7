// Most getters read the static list, which one command fetches at first use.
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/mobile_sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {
namespace {

// How long content_size waits for the host before it answers with the screen size from the static
// list.
constexpr Seconds kContentSizeTimeLimit = 3s;

// Answers in one of three ways, each with its own private helper. `listed` reads a field of the
// static list, `ask` sends a command and returns the reply of that moment, and `probe` hands the
// caller's callback to an asynchronous command. When adding a getter, use `listed` only for what
// may stay as it was at the first fetch.
class AndroidSysinfo final : public MobileSysinfo {
 public:
  using MobileSysinfo::MobileSysinfo;

  Value pzdid() override;
  // The IDFA is an Apple identifier. On Android pzdid answers in its place, so both getters give
  // the same text.
  Value idfa() override { return pzdid(); }
  Value device_id() override { return ask("SYSINFO_DEVICE_ID")["value"]; }
  Value uuid() override { return ask("GET_UUID")["value"]; }
  Value device_with_android_id() override { return ask("SYSINFO_DEVICE_ANDROID_ID")["value"]; }
  Value android_id() override { return listed("android_id"); }
  Value oaid() override { return listed("oaid"); }
  Value gaid() override { return ask("GET_GOOGLE_ADVERTISING_ID")["value"]; }
  // Sends the same command as gaid but passes the callback straight on, so picking "value" out of
  // the reply is not done here.
  void gaid_async(Callback cb) override { probe("GET_GOOGLE_ADVERTISING_ID", cb); }

  Value app_name() override { return listed("app_name"); }
  Value app_version_code() override { return listed("app_version_code"); }
  Value app_version_name() override { return listed("app_version"); }
  Value package_name() override { return listed("pkg_name"); }
  Value manifest_meta_data(const Value& type, const Value& key) override {
    return ask("GET_MANIFEST_META_DATA", map({{"type", type}, {"key", key}}))["value"];
  }
  Value get_mivo_referer() override { return listed("mivo_referer"); }
  Value is_passive_mode() override { return listed("is_passive_mode"); }
  Value qk_channel_id() override { return listed("qk_ch_id"); }
  Value qk_sub_channel_id() override { return listed("qk_sub_ch_id"); }
  // The reply is compared with the text "true", so a reply without a value gives false.
  bool is_app_install(const Value& name) override {
    return ask("HAS_PKG_INSTALLED", map({{"pkgName", name}}))["value"] == "true";
  }
  bool can_resolve_activity(const Value& package, const Value& activity) override {
    const Value params = map({{"package_name", package}, {"package_activity_name", activity}});
    return ask("CAN_RESOLVE_ACTIVITY", params)["value"] == "true";
  }
  Value get_device_info_list() override;

  Value model() override { return listed("model"); }
  Value brand() override { return listed("brand"); }
  Value get_manufacturer() override { return listed("mt"); }
  Value os_version() override { return listed("os_version"); }
  Value is_accessibility_enable() override { return listed("acc"); }
  Value get_user_agent() override { return listed("useragent"); }
  Value country() override { return listed("country"); }
  Value language() override { return listed("language"); }
  Value language_script() override { return listed("language_script"); }
  Value time_zone() override { return listed("time_zone"); }

  Value network_type() override;
  Value network_type_name() override {
    return use<HostCalls>().sync_command_field("SYSINFO_NETWORK_TYPE_NAME", "name").or_else(no_name_);
  }
  Value network_current_state() override { return ask("SYSINFO_NETWORK_CURRENT_STATE").or_else(0); }
  void network_monitor_start() override { ask("SYSINFO_NETWORK_MONITOR_START"); }
  void network_monitor_stop() override { ask("SYSINFO_NETWORK_MONITOR_STOP"); }
  bool is_vpn_connected() override { return ask("SYSINFO_VPN_CONNECTED")["value"].truthy(); }
  Value mobile_info() override { return ask("SYSINFO_MOBILE_INFO"); }
  Value wifi() override { return ask("SYSINFO_WIFI_INFO"); }

  Value get_cpu_model() override { return listed("cpu_model"); }
  Value get_cpu_max_freq() override { return listed("cpu_max_freq"); }
  Value get_cpu_cores_count() override { return listed("cores"); }
  Value get_cpu_detail() override { return listed("cpu"); }
  void cpu_usage(Callback cb) override { probe("SYSINFO_CPU_USAGE", cb); }
  void cpu_start_monitor() override { ask("SYSINFO_CPU_START_MONITOR"); }
  void cpu_stop_monitor() override { ask("SYSINFO_CPU_STOP_MONITOR"); }
  // Returns the whole reply and not its "value" field, unlike is_vpn_connected and
  // is_support_hardware_info.
  Value cpu_monitor_enable() override { return ask("SYSINFO_CPU_MONITOR_ENABLE"); }
  Value memory() override { return ask("SYSINFO_MEMORY"); }
  void memory_detail(Callback cb) override { probe("SYSINFO_MEMORY_V2", cb); }
  Value get_storage_info() override { return ask("GET_STORAGE_INFO"); }
  Value storage() override { return ask("SYSINFO_STORAGE"); }
  void get_gpu_info(Callback cb) override { probe("GET_GPU_INFO", cb); }
  Value opengl() override { return ask("SYSINFO_OPENGL"); }
  bool is_support_hardware_info() override { return ask("IS_SUPPORT_HARDWARE_INFO")["value"].truthy(); }

  Value battery() override { return ask("SYSINFO_BATTERY"); }
  Value launch_battery() override { return ask("SYSINFO_LAUNCH_BATTERY"); }
  void battery_v2(Callback cb) override { probe("SYSINFO_BATTERY_V2", cb); }
  void battery_ext(const std::vector<std::string>& filter, Callback cb) override;
  Value get_boot_time() override { return listed("boot"); }
  Value launch_time() override { return ask("SYSINFO_LAUNCH_TIME"); }

  Value screen() override { return ask("SYSINFO_SCREEN"); }
  Value screen_width() override { return listed("width"); }
  Value screen_height() override { return listed("height"); }
  Value density() override { return listed("dp"); }
  void content_size(Callback cb) override;
  Value cutout() override { return ask("GET_CUTOUT_INFO")["value"]; }
  void update_cutout(const Value& params) override { ask("UPATE_CUTOUT_INFO", params); }
  void get_screen_refresh_rate(Callback cb) override { probe("GET_SCREEN_REFRESH_RATE", cb); }

  void get_audio_mute_info(Callback cb) override;
  void start_listen_audio_mute() override { ask("START_LISTEN_AUDIO_MUTE_INFO"); }
  void stop_listen_audio_mute() override { ask("STOP_LISTEN_AUDIO_MUTE_INFO"); }
  Value is_audio_mute_listen_open() override { return ask("IS_AUDIO_MUTE_LISTEN_OPEN"); }

  // A reply without a value becomes false, so the caller does not get nil.
  Value can_open_url(const Value& url) override {
    return ask("SYSINFO_CAN_OPEN_URL", map({{"url", url}}))["value"].or_else(false);
  }

  void describe(Exports& exports) override;

 private:
  // A private override, as is hardware_record: code that holds the object by a base type reaches
  // it through virtual dispatch.
  Value open_with_system(Value url) override {
    return use<HostCalls>().invoke("SYSINFO_OPEN_URL", map({{"url", url}}));
  }
  Value hardware_record() override;
  void report_missing_cpu_data(const Value& hardware);

  // Every field read here is as old as the first successful fetch. A language, time zone or
  // accessibility setting that changes later does not show until a new object is made.
  Value listed(std::string_view field) { return get_device_info_list()[field]; }
  // Asks the host again on each call, with nothing cached here. It returns the whole reply;
  // callers pick "value" or another field themselves.
  Value ask(std::string_view code, const Value& params = {}) {
    return use<HostCalls>().sync_command(code, params);
  }
  void probe(std::string_view code, const Callback& cb) { use<HostCalls>().async_command(code, map(), cb); }

  // Nil until the host first answers with a list, and not replaced after that.
  Value static_list_;
  // The last answer to GET_PZDID, kept for good once it has text.
  Value pzdid_;
  // Made once: the network type's name is asked for every statistic.
  const Value no_name_ = "";
  // Holds the text "true" once the missing CPU data has been reported. report_missing_cpu_data is
  // what reads and sets it.
  LazyKeyStore report_mark_{sdk(), "HAS_STATED_STORAGE", {.permanent = false}};
};

// A nil reply is not kept as a result: static_list_ stays nil, and the next getter that needs the
// list sends the command again.
Value AndroidSysinfo::get_device_info_list() {
  if (static_list_.is_nil()) static_list_ = ask("SYSINFO_STATIC_LIST");
  return static_list_;
}

// Asks until an answer has text, then reuses it. If the host first answers with nothing, the
// caller gets "" and the next call asks again; after an answer of "a1", later calls return "a1"
// without asking.
Value AndroidSysinfo::pzdid() {
  if (!pzdid_.has_text()) pzdid_ = ask("GET_PZDID")["value"];
  return pzdid_.or_else("");
}

// kUndetermined stands only for a reply that is nil as a whole. A reply that is there but has no
// "type" is passed on as it is, without that default.
Value AndroidSysinfo::network_type() {
  const Value answer = ask("SYSINFO_NETWORK_TYPE");
  return answer.is_nil() ? Value(network_type::kUndetermined) : answer["type"];
}

// Turns the list of names into a table used as a set. For example {"level", "temp", "level"}
// becomes {level: true, temp: true}, so order and duplicates are lost. An empty filter sends an
// empty table.
void AndroidSysinfo::battery_ext(const std::vector<std::string>& filter, Callback cb) {
  const Value wanted = map();
  for (const std::string& name : filter) wanted.set(name, true);
  use<HostCalls>().async_command("SYSINFO_BATTERY_EXT", wanted, std::move(cb));
}

// Builds the record from the static list, apart from the memory size, for which it asks the host
// on each call. It also checks the CPU part, so a call may send a statistic as a side effect.
Value AndroidSysinfo::hardware_record() {
  const Value cpu = map({{"model", get_cpu_model()},
                         {"core_num", get_cpu_cores_count()},
                         {"max_freq", in_millions(get_cpu_max_freq())}});
  // "gpu" stays an empty table because get_gpu_info delivers its data only through a callback, and
  // this method returns at once.
  const Value hardware = map({{"cpu", cpu},
                              {"gpu", map()},
                              {"memory", map({{"total_size", in_millions(memory()["Total"])}})},
                              {"model", model()},
                              {"brand", brand()}});
  report_missing_cpu_data(hardware);
  return hardware;
}

// At most once while the app's data lasts.
void AndroidSysinfo::report_missing_cpu_data(const Value& hardware) {
  // The mark is tested before the data, so after one report this line is logged on every later
  // call, even when the CPU data is complete by then.
  if (report_mark_.get() == "true") return use<Log>().log("has_stated hardware info error");
  const Value model = hardware["cpu"]["model"];
  const Value frequency = hardware["cpu"]["max_freq"];
  // A nil model and an empty one count as the same lack.
  const bool lacks_model = model.or_if_nil("") == "";
  // Complete data leaves without setting the mark, so a later call can still report. With model
  // "X" and frequency 2400 nothing is sent; with "X" and nil or -1 the reason is
  // "cpu_max_freq_empty". With no model the reason is "cpu_model_empty", whatever the frequency
  // is.
  if (!lacks_model && frequency.or_if_nil(-1) != Value(-1)) return;

  use<Stat>().stat_action(
      "hardware_info_error", lacks_model ? "cpu_model_empty" : "cpu_max_freq_empty", false,
      map({{"url", json_text(hardware)}, {"sub_params_code", model}, {"sub_params_message", frequency}}));
  report_mark_.set("true");
}

void AndroidSysinfo::content_size(Callback cb) {
  // The defaults are read before the command goes out, so both handlers below hold the same pair
  // and neither has to ask the host for it.
  const Value width = screen_width(), height = screen_height();
  const Callback on_reply = [cb, width, height](const Value& reply) {
    // Width and height are taken from the reply only together. If it has content_width 1080 but no
    // content_height, both come from the screen size, so the caller never gets a mixed pair.
    const bool is_whole = reply.has("content_width") && reply.has("content_height");
    cb(is_whole ? reply["content_width"] : width, is_whole ? reply["content_height"] : height);
  };
  // Runs when the host has not replied within kContentSizeTimeLimit. Without a callback there is
  // nobody to answer, so it does not log either.
  const Callback on_timeout = [this, cb, width, height] {
    if (!cb) return;
    use<Log>().plain("content_size timeout, return default:", width, ", ", height);
    cb(width, height);
  };
  use<HostCalls>().async_command("SYSINFO_SCREEN_CONTENT_SIZE", map(), on_reply, {},
                                 {kContentSizeTimeLimit, on_timeout});
}

// Calls back before it returns, since the command is synchronous. Success gives (true, info) and a
// nil reply gives (false, -1, "native error"). Without a callback the host is not asked at all.
void AndroidSysinfo::get_audio_mute_info(Callback cb) {
  if (!cb) return;
  const Value info = ask("SYSINFO_AUDIO_MUTE_INFO");
  info.is_nil() ? cb(false, -1, "native error") : cb(true, info);
}

void AndroidSysinfo::describe(Exports& exports) {
  // The base class adds its own exports first; the ones below are added to them.
  MobileSysinfo::describe(exports);
  // The pointers name members of Sysinfo, and a call through a pointer to a virtual member lands
  // on this class's override.
  exports.function("android_id", &Sysinfo::android_id);
  exports.function("oaid", &Sysinfo::oaid);
  exports.function("gaid", &Sysinfo::gaid);
  exports.function("gaid_async", &Sysinfo::gaid_async);
  exports.function("get_manufacturer", &Sysinfo::get_manufacturer);
  exports.function("is_accessibility_enable", &Sysinfo::is_accessibility_enable);
  exports.function("wifi", &Sysinfo::wifi);
  exports.function("get_cpu_detail", &Sysinfo::get_cpu_detail);
  exports.function("opengl", &Sysinfo::opengl);
  exports.function("density", &Sysinfo::density);
}

}  // namespace

std::unique_ptr<Sysinfo> make_android_sysinfo(Sdk& sdk) { return std::make_unique<AndroidSysinfo>(sdk); }

}  // namespace vuvodez
