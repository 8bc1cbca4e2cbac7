#include "vuvodez/platform/sysinfo.h"

#include <algorithm>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"

namespace vuvodez {
namespace {

constexpr Seconds kProbeTimeLimit = 3s;
// The code of a network probe that no host offers, as text as the diagnostics tell their codes.
constexpr std::string_view kNoProbe = "-1";

// The probes of one `device_info` call.
struct ProbeRun {
  void take(const std::string& name, const Value& reply) {
    if (pending == 0) return;
    if (!reply.is_nil()) results.set(name, reply);
    if (pending == 1) return finish();
    --pending;
  }
  void finish() {
    if (std::exchange(pending, 0) > 0) cb(true, results);
  }

  Callback cb;
  Value results = map();
  size_t pending = 0;
};

}  // namespace

Sysinfo::Sysinfo(Sdk& sdk)
    : Module(sdk), cutout_async(this, &Sysinfo::answer_cutout), open_url(this, &Sysinfo::open_with_system) {}

std::unique_ptr<Sysinfo> Sysinfo::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return make_android_sysinfo(sdk);
  return sdk.os() == Os::kIos ? make_ios_sysinfo(sdk) : make_windows_sysinfo(sdk);
}

// --- The answers of the systems that cannot tell ---

void Sysinfo::network_ping(const Value&, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, kNoProbe, "network_ping is not supported"});
}

void Sysinfo::network_traceroute(const Value&, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, kNoProbe, "network_traceroute is not supported"});
}

void Sysinfo::gaid_async(Callback cb) { use<HostCalls>().answer_later(std::move(cb), {map()}); }

void Sysinfo::battery_v2(Callback cb) { use<HostCalls>().answer_later(std::move(cb), {map()}); }

void Sysinfo::battery_ext(const std::vector<std::string>&, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {map()});
}

void Sysinfo::launch_time_async(Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {map({{"succ", false}})});
}

void Sysinfo::run_time_async(Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {map({{"succ", false}})});
}

void Sysinfo::get_audio_mute_info(Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false, -1, "not support"});
}

Value Sysinfo::network_type_cache() {
  if (last_network_type_.is_nil()) last_network_type_ = network_type();
  return last_network_type_;
}

bool Sysinfo::refresh_network_type() {
  const Value previous = std::exchange(last_network_type_, network_type());
  return previous.is_nil() || previous != last_network_type_;
}

Value Sysinfo::storage() {
  return map({{"availableInternalStorage", get_storage_info()["internal_available_storage_size"]}});
}

void Sysinfo::device_info(const std::vector<std::string>& types, Callback cb) {
  const auto run = std::make_shared<ProbeRun>();
  run->cb = std::move(cb);
  for (const std::string& name : types) {
    if (name == "cpu" || name == "memory" || (name == "battery" && !on_windows()))
      run->results.set(name, map());
  }
  run->pending = run->results.size();
  if (run->pending == 0) {
    run->cb(false, "get type count zero");
    return;
  }

  use<Timer>().once(kProbeTimeLimit, [run] { run->finish(); });
  for (const Value::Entry& wanted : run->results.entries()) {
    const std::string name = wanted.key.text();
    measure(name, [run, name](const Value& reply) { run->take(name, reply); });
  }
}

void Sysinfo::measure(std::string_view probe, const Callback& done) {
  if (probe == "memory") return memory_detail(done);
  if (probe == "battery") return battery_v2(done);
  cpu_usage([this, done](const Value& reply) {
    const bool measured = on_windows() ? reply["succ"].is_true() : reply["succ"].truthy();
    done(measured ? reply : Value());
  });
}

int64_t Sysinfo::millis_since(const Value& launch_time) const {
  const double now = static_cast<double>(sdk().wall_time()) * 1000;
  const double elapsed = now - launch_time.number_or(now);
  return elapsed > 0 ? static_cast<int64_t>(std::min(elapsed, now)) : 0;
}

void Sysinfo::content_size(Callback cb) {
  if (cb) cb(screen_width(), screen_height());
}

void Sysinfo::answer_cutout(Callback cb) { cb(cutout()); }

void Sysinfo::complete_refresh_rates(const Value& rates) {
  if (rates.is_table() && !rates.has("device_rate_max"))
    rates.set("device_rate_max", rates["frame_rate_max"]);
}

void Sysinfo::async_can_open_url(const Value& url, Callback cb) {
  if (cb) cb(can_open_url(url));
}

void Sysinfo::describe(Exports& exports) {
  describe_identity(exports);
  describe_network(exports);
  describe_hardware(exports);
  describe_screen_and_audio(exports);
}

void Sysinfo::describe_identity(Exports& exports) {
  exports.function("pzdid", &Sysinfo::pzdid);
  exports.function("idfa", &Sysinfo::idfa);
  exports.function("device_id", &Sysinfo::device_id);
  exports.function("uuid", &Sysinfo::uuid);
  exports.function("app_name", &Sysinfo::app_name);
  exports.function("app_version_code", &Sysinfo::app_version_code);
  exports.function("app_version_name", &Sysinfo::app_version_name);
  exports.function("package_name", &Sysinfo::package_name);
  exports.function("install_time", &Sysinfo::install_time);
  exports.function("update_time", &Sysinfo::update_time);
  exports.function("manifest_meta_data", &Sysinfo::manifest_meta_data);
  exports.function("get_mivo_referer", &Sysinfo::get_mivo_referer);
  exports.function("is_passive_mode", &Sysinfo::is_passive_mode);
  exports.function("sysinfo_mivo_ext_info", &Sysinfo::sysinfo_mivo_ext_info);
  exports.function("sysinfo_ios_app_on_mac", &Sysinfo::sysinfo_ios_app_on_mac);
  exports.function("qk_channel_id", &Sysinfo::qk_channel_id);
  exports.function("mac", &Sysinfo::mac);
  exports.function("qk_sub_channel_id", &Sysinfo::qk_sub_channel_id);
  exports.function("is_app_install", &Sysinfo::is_app_install);
  exports.function("can_resolve_activity", &Sysinfo::can_resolve_activity);
  exports.function("model", &Sysinfo::model);
  exports.function("brand", &Sysinfo::brand);
  exports.function("os_version", &Sysinfo::os_version);
  exports.function("get_user_agent", &Sysinfo::get_user_agent);
  exports.function("country", &Sysinfo::country);
  exports.function("language", &Sysinfo::language);
  exports.function("language_script", &Sysinfo::language_script);
  exports.function("time_zone", &Sysinfo::time_zone);
}

void Sysinfo::describe_network(Exports& exports) {
  exports.function("network_type", &Sysinfo::network_type);
  exports.function("network_type_cache", &Sysinfo::network_type_cache);
  exports.function("network_type_name", &Sysinfo::network_type_name);
  exports.function("network_current_state", &Sysinfo::network_current_state);
  exports.function("network_current_state_async", &Sysinfo::network_current_state_async);
  exports.function("network_monitor_start", &Sysinfo::network_monitor_start);
  exports.function("network_monitor_stop", &Sysinfo::network_monitor_stop);
  exports.function("is_vpn_connected", &Sysinfo::is_vpn_connected);
  exports.function("mobile_info", &Sysinfo::mobile_info);
  exports.function("network_ping", &Sysinfo::network_ping);
  exports.function("network_traceroute", &Sysinfo::network_traceroute);
  exports.function("can_open_url", &Sysinfo::can_open_url);
  exports.function("async_can_open_url", &Sysinfo::async_can_open_url);
  exports.function("open_url", open_url);
}

void Sysinfo::describe_hardware(Exports& exports) {
  exports.function("get_cpu_model", &Sysinfo::get_cpu_model);
  exports.function("get_cpu_max_freq", &Sysinfo::get_cpu_max_freq);
  exports.function("get_cpu_cores_count", &Sysinfo::get_cpu_cores_count);
  exports.function("cpu_usage", &Sysinfo::cpu_usage);
  exports.function("cpu_start_monitor", &Sysinfo::cpu_start_monitor);
  exports.function("cpu_stop_monitor", &Sysinfo::cpu_stop_monitor);
  exports.function("cpu_monitor_enable", &Sysinfo::cpu_monitor_enable);
  exports.function("memory", &Sysinfo::memory);
  exports.function("memory_info", &Sysinfo::memory_info);
  exports.function("memory_detail", &Sysinfo::memory_detail);
  exports.function("get_storage_info", &Sysinfo::get_storage_info);
  exports.function("storage", &Sysinfo::storage);
  exports.function("get_disk_info_async", &Sysinfo::get_disk_info_async);
  exports.function("get_gpu_info", &Sysinfo::get_gpu_info);
  exports.function("is_support_hardware_info", &Sysinfo::is_support_hardware_info);
  exports.function("get_hardware_info", &Sysinfo::get_hardware_info);
  exports.function("device_info", &Sysinfo::device_info);
  exports.function("battery", &Sysinfo::battery);
  exports.function("launch_battery", &Sysinfo::launch_battery);
  exports.function("battery_v2", &Sysinfo::battery_v2);
  exports.function("battery_ext", &Sysinfo::battery_ext);
  exports.function("launch_time", &Sysinfo::launch_time);
  exports.function("run_time", &Sysinfo::run_time);
  exports.function("launch_time_async", &Sysinfo::launch_time_async);
  exports.function("run_time_async", &Sysinfo::run_time_async);
}

void Sysinfo::describe_screen_and_audio(Exports& exports) {
  exports.function("screen", &Sysinfo::screen);
  exports.function("screen_width", &Sysinfo::screen_width);
  exports.function("screen_height", &Sysinfo::screen_height);
  exports.function("content_size", &Sysinfo::content_size);
  exports.function("cutout", &Sysinfo::cutout);
  exports.function("cutout_async", cutout_async);
  exports.function("update_cutout", &Sysinfo::update_cutout);
  exports.function("update_screen_scale_ratio",
                   [this](const Value& ratio) { update_screen_scale_ratio(ratio.number_or(1)); });
  exports.function("get_screen_refresh_rate", &Sysinfo::get_screen_refresh_rate);
  exports.function("get_audio_mute_info", &Sysinfo::get_audio_mute_info);
  exports.function("start_listen_audio_mute", &Sysinfo::start_listen_audio_mute);
  exports.function("stop_listen_audio_mute", &Sysinfo::stop_listen_audio_mute);
  exports.function("is_audio_mute_listen_open", &Sysinfo::is_audio_mute_listen_open);
}

}  // namespace vuvodez
