// What the device, the OS and the app say about themselves.
//
// A getter that gives a Value passes on what the host gave, which is nil when it has nothing; `.text()` reads
// that as "". A body in this header, or one that it names, is the answer of the systems that cannot tell; an
// asynchronous one answers at the next tick, never inside the caller's own call, unless it says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace network_type {
inline constexpr int kNone = 0, kWifi = 1, kMobile = 2, kUndetermined = 3;
}  // namespace network_type

class Sysinfo : public Module {
 public:
  explicit Sysinfo(Sdk& sdk);
  static std::unique_ptr<Sysinfo> create(Sdk& sdk);

  // --- Identifiers ---

  // The maker's own device id; "" while there is none.
  virtual Value pzdid() = 0;
  // The id that ties the maker's services together. Unlike `device_id`, every device has one.
  virtual Value idfa() = 0;
  virtual Value device_id() { return idfa(); }
  virtual Value uuid() = 0;
  virtual Value device_with_android_id() { return pzdid(); }
  virtual Value android_id() { return {}; }
  virtual Value oaid() { return {}; }
  // The Google advertising id as far as the host has loaded it; `cb({value})` waits for it. Android only:
  // elsewhere `cb({})`, with no id, at a later tick.
  virtual Value gaid() { return {}; }
  virtual void gaid_async(Callback cb);
  virtual Value idfv() { return {}; }
  virtual Value si() { return {}; }

  // --- App and package ---

  virtual Value app_name() = 0;
  virtual Value app_version_code() { return ""; }
  virtual Value app_version_name() = 0;
  virtual Value package_name() = 0;
  virtual Value install_time() { return ""; }
  virtual Value update_time() { return ""; }
  // `type` is "string" or "int".
  virtual Value manifest_meta_data(const Value& type, const Value& key) { return ""; }
  virtual Value get_mivo_referer() { return {}; }
  // Nil when the host cannot tell.
  virtual Value is_passive_mode() = 0;
  virtual Value sysinfo_mivo_ext_info() { return ""; }
  virtual Value sysinfo_ios_app_on_mac() { return false; }
  // Channel ids of the home-market platform.
  virtual Value qk_channel_id() { return ""; }
  virtual Value qk_sub_channel_id() { return ""; }
  // A PC's network address; nil where the host does not tell.
  virtual Value mac() { return {}; }
  // By package name on Android, by URL scheme on iOS.
  virtual bool is_app_install(const Value& name) { return false; }
  virtual bool can_resolve_activity(const Value& package, const Value& activity) { return false; }
  // Android: the one record, fetched once, on which most getters rest.
  virtual Value get_device_info_list() { return {}; }

  // --- Device and locale ---

  // On a PC both are "" until the host has answered the probe that loading starts.
  virtual Value model() = 0;
  virtual Value brand() = 0;
  virtual Value machine() { return {}; }
  virtual Value hw_machine() { return {}; }
  virtual Value get_manufacturer() { return {}; }
  // On Android the API level, as text.
  virtual Value os_version() = 0;
  virtual Value is_accessibility_enable() { return {}; }
  virtual Value get_user_agent() = 0;
  virtual Value country() = 0;
  virtual Value language() = 0;
  virtual Value language_script() { return ""; }
  virtual Value time_zone() = 0;

  // --- Network ---

  // One of `network_type`.
  virtual Value network_type() = 0;
  // The same without a host call: after its first read it follows the published network changes.
  Value network_type_cache();
  // Asks the host again; true when the cached type was unknown or has changed.
  bool refresh_network_type();
  virtual Value network_type_name() { return ""; }
  // Finer than the type. Phones: 0 default, 1 unknown, 2 Wi-Fi, 3 to 6 for 2G to 5G.
  virtual Value network_current_state() = 0;
  // cb({succ, state}). A PC can only answer this way, and its state 3 is "wired".
  virtual void network_current_state_async(Callback cb) = 0;
  virtual void network_monitor_start() {}
  virtual void network_monitor_stop() {}
  virtual bool is_vpn_connected() { return false; }
  // {mcc, mnc, ...}
  virtual Value mobile_info() { return ""; }
  virtual Value wifi() { return {}; }
  // No host offers these two: cb(false, "-1", message).
  void network_ping(const Value& params, Callback cb);
  void network_traceroute(const Value& params, Callback cb);

  // --- Processor, memory, storage and graphics. Sizes are in bytes. ---

  virtual Value get_cpu_model() { return {}; }
  virtual Value get_cpu_max_freq() { return -1; }
  virtual Value get_cpu_cores_count() = 0;
  virtual Value get_cpu_detail() { return {}; }
  // cb({succ, usage, usage_solaris_mode}); on Android valid only while the monitor runs.
  virtual void cpu_usage(Callback cb) = 0;
  virtual void cpu_start_monitor() {}
  virtual void cpu_stop_monitor() {}
  virtual Value cpu_monitor_enable() { return false; }
  // {Total}; on iOS the bare number.
  virtual Value memory() = 0;
  // The memory status of a PC.
  virtual Value memory_info() { return map(); }
  // cb({total, free, appPSS, VmRSS, ...})
  virtual void memory_detail(Callback cb) = 0;
  // {internal_total_storage_size, internal_available_storage_size}, and the same for "external".
  virtual Value get_storage_info() = 0;
  // {availableInternalStorage}
  virtual Value storage();
  // PC: cb(true, list of {disk_symbol, total_size, free_size, free_to_caller_size}). Fails elsewhere.
  virtual void get_disk_info_async(Callback cb) = 0;
  // PC: cb(true, {model, core_num, max_freq}) and cb(true, {model, brand}), or cb(false, code, message).
  // Phones neither export nor call them.
  virtual void get_cpu_info_async(Callback cb) {}
  virtual void get_computer_info_async(Callback cb) {}
  // cb({model, vendor, version}) on Android, cb({succ, gpus}) on a PC; otherwise cb({}).
  virtual void get_gpu_info(Callback cb) = 0;
  virtual Value opengl() { return {}; }
  virtual bool is_support_hardware_info() = 0;
  // cb({cpu, gpu, memory, model, brand}), or cb({}) where the host cannot tell.
  virtual void get_hardware_info(Callback cb) = 0;
  // Probes "cpu", "memory" and, on phones, "battery", and answers once, after 3 s at the latest: cb(true, a
  // record under each name, empty where a probe failed). cb(false, message) when it knows none of the names.
  void device_info(const std::vector<std::string>& types, Callback cb);

  // --- Battery and time ---

  // {level, scale, status}; `battery_v2` names the last field `state`. Empty where the host cannot tell.
  virtual Value battery() { return map(); }
  virtual Value launch_battery() { return map(); }
  virtual void battery_v2(Callback cb);
  // Android: cb({temperature, voltage, capacity, rest_rate, electricity}). A filter spares the slow values.
  // The other systems answer cb({}).
  virtual void battery_ext(const std::vector<std::string>& filter, Callback cb);
  virtual Value get_boot_time() { return {}; }
  // Milliseconds since 1970, and since the launch. A PC only has the asynchronous forms: cb({succ,
  // launch_time}) and cb({succ, run_time}); phones answer those cb({succ = false}).
  virtual Value launch_time() { return -1; }
  virtual int64_t run_time() { return -1; }
  virtual void launch_time_async(Callback cb);
  virtual void run_time_async(Callback cb);

  // --- Screen ---

  // {width, height, ...}: in points, with `scale`, on iOS; in pixels elsewhere.
  virtual Value screen() = 0;
  virtual Value screen_width() = 0;
  virtual Value screen_height() = 0;
  virtual Value density() { return {}; }
  // cb(width, height) that a full-screen view may use.
  virtual void content_size(Callback cb);
  // {cutout_rects: list of {x, y, width, height}, safe_inset: {top, left, bottom, right}} in pixels.
  virtual Value cutout() = 0;
  // cb(cut-out), on iOS scaled by the screen scale ratio and floored.
  Hookable<void(Callback)> cutout_async;
  // Android: hands the host {cutout_info: {model: entry}}.
  virtual void update_cutout(const Value& params) {}
  // iOS: says how far a streamed picture is shrunk. A ratio of 1 or more is ignored.
  virtual void update_screen_scale_ratio(double ratio) {}
  // cb({frame_rate_max, device_rate_max, ...})
  virtual void get_screen_refresh_rate(Callback cb) = 0;

  // --- Audio ---

  // cb(true, {isMute, ringerMode}) or cb(false, -1, message).
  virtual void get_audio_mute_info(Callback cb);
  // While the listener runs, changes are published on topic::AUDIO_MUTE_CHANGE.
  virtual void start_listen_audio_mute() {}
  virtual void stop_listen_audio_mute() {}
  virtual Value is_audio_mute_listen_open() { return false; }
  virtual void set_audio_category(const Value& category) {}
  virtual Value get_audio_category() { return {}; }

  // --- URLs ---

  // Hands the URL to the app that the OS names for it.
  Hookable<Value(Value)> open_url;
  virtual Value can_open_url(const Value& url) = 0;
  void async_can_open_url(const Value& url, Callback cb);

  // The getters that only one OS has are exported there alone.
  void describe(Exports& exports) override;

 protected:
  virtual void answer_cutout(Callback cb);
  virtual Value open_with_system(Value url) = 0;
  // The launch is known to the millisecond and the present to the second, so this is kept from going
  // negative.
  int64_t millis_since(const Value& launch_time) const;
  // A screen whose own highest rate is not told is taken to run at it.
  static void complete_refresh_rates(const Value& rates);

 private:
  // One probe of `device_info`: done(its record), or done(nil) when it failed.
  void measure(std::string_view probe, const Callback& done);

  void describe_identity(Exports& exports);
  void describe_network(Exports& exports);
  void describe_hardware(Exports& exports);
  void describe_screen_and_audio(Exports& exports);

  Value last_network_type_;
};

}  // namespace vuvodez
