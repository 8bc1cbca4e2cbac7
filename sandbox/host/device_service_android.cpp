#include "sandbox/host/device_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

Value wrapped(Value value) { return map({{"value", std::move(value)}}); }

// A command that takes no parameters.
template <class Getter>
void getter(SandboxHost& host, std::string_view code, Getter answer) {
  host.sync_command(code, [answer](const Command&) -> Value { return answer(); });
}

template <class Getter>
void probe(SandboxHost& host, std::string_view code, Getter answer) {
  host.async_command(code, [answer](const Command&, Reply reply) { reply.json(answer()); });
}

void switches(SandboxHost& host, std::string_view on, std::string_view off, bool& flag) {
  getter(host, on, [&flag] { return flag = true; });
  getter(host, off, [&flag] { return flag = false; });
}

}  // namespace

Value DeviceService::android_static_list() const {
  const Value fields = map({{"app_name", profile_.app_name},
                            {"app_version_code", profile_.app_version_code},
                            {"app_version", profile_.app_version},
                            {"pkg_name", profile_.package_name},
                            {"os_version", profile_.os_version},
                            {"model", profile_.model},
                            {"brand", profile_.brand},
                            {"mt", "Sample Devices"},
                            {"android_id", "android-id-0001"},
                            {"oaid", "android-oaid-0001"},
                            {"qk_ch_id", ""},
                            {"qk_sub_ch_id", ""},
                            {"country", profile_.country},
                            {"language", profile_.language},
                            {"language_script", profile_.language_script},
                            {"time_zone", profile_.time_zone},
                            {"useragent", profile_.user_agent},
                            {"is_passive_mode", profile_.passive_mode},
                            {"acc", false},
                            {"width", profile_.width},
                            {"height", profile_.height},
                            {"dp", profile_.scale},
                            {"boot", 1'600'000'000'000},
                            {"cpu", "arm64-v8a\nHardware: " + profile_.cpu_model},
                            {"cpu_model", profile_.cpu_model},
                            {"cpu_max_freq", profile_.cpu_max_freq},
                            {"cores", profile_.cores}});
  fields.update(profile_.static_list);
  return fields;
}

void DeviceService::install_android_identity() {
  getter(host_, "SYSINFO_STATIC_LIST", [this] { return android_static_list(); });
  getter(host_, "GET_PZDID", [this] { return wrapped(profile_.pzdid); });
  getter(host_, "SYSINFO_DEVICE_ID", [this] { return wrapped(profile_.device_id); });
  getter(host_, "SYSINFO_DEVICE_ANDROID_ID",
         [this] { return wrapped(profile_.device_id + "-with-android-id"); });
  getter(host_, "GET_UUID", [this] { return wrapped(profile_.install_id); });
  const auto advertising_id = [this] { return wrapped(profile_.advertising_id); };
  getter(host_, "GET_GOOGLE_ADVERTISING_ID", advertising_id);
  probe(host_, "GET_GOOGLE_ADVERTISING_ID", advertising_id);

  host_.sync_command("GET_SDK_VERSION_NAME",
                     [this](const Command& command) { return wrapped(sdk_version(command.text("name"))); });
  host_.sync_command("GET_MANIFEST_META_DATA", [this](const Command& command) {
    const Value entry = profile_.manifest[command.text("key")];
    return wrapped(command.text("type") == "int" ? to_number(entry) : entry);
  });
  const auto installed = [this](std::string_view field) {
    return [this, field](const Command& command) {
      return wrapped(to_text(profile_.installed_apps.contains(command.text(field))));
    };
  };
  host_.sync_command("HAS_PKG_INSTALLED", installed("pkgName"));
  host_.sync_command("CAN_RESOLVE_ACTIVITY", installed("package_name"));
}

void DeviceService::install_android_state() {
  getter(host_, "SYSINFO_NETWORK_TYPE", [this] { return map({{"type", profile_.network_type}}); });
  getter(host_, "SYSINFO_NETWORK_TYPE_NAME", [this] {
    return map({{"name", profile_.network_type == 1   ? "wifi"
                         : profile_.network_type == 2 ? "4g"
                                                      : "unknown"}});
  });
  getter(host_, "SYSINFO_NETWORK_CURRENT_STATE", [this] { return network_state(); });
  switches(host_, "SYSINFO_NETWORK_MONITOR_START", "SYSINFO_NETWORK_MONITOR_STOP", watches_network_);
  getter(host_, "SYSINFO_VPN_CONNECTED", [this] { return wrapped(profile_.on_vpn); });
  getter(host_, "SYSINFO_MOBILE_INFO", carrier);
  getter(host_, "SYSINFO_WIFI_INFO", [] {
    return map({{"ssid", "sample"}, {"bssid", "02:00:00:00:00:00"}});
  });

  getter(host_, "SYSINFO_SCREEN", [this] {
    return map({{"width", profile_.width},
                {"height", profile_.height},
                {"is_portrait", profile_.height > profile_.width}});
  });
  constexpr int kNotch = 80;
  probe(host_, "SYSINFO_SCREEN_CONTENT_SIZE", [this] {
    return map({{"content_width", profile_.width}, {"content_height", profile_.height - kNotch}});
  });
  getter(host_, "GET_CUTOUT_INFO", [this] {
    return wrapped(map(
        {{"cutout_rects", list({map({{"x", 0}, {"y", 0}, {"width", profile_.width}, {"height", kNotch}})})},
         {"safe_inset", map({{"top", kNotch}, {"left", 0}, {"bottom", 0}, {"right", 0}})}}));
  });
  host_.sync_command("UPATE_CUTOUT_INFO",
                     [](const Command& command) { return command.table("cutout_info").is_table(); });
  probe(host_, "GET_SCREEN_REFRESH_RATE", [] {
    return map({{"frame_rate_max", 60}, {"device_rate_max", 120}});
  });

  getter(host_, "SYSINFO_AUDIO_MUTE_INFO", [this] {
    return map({{"isMute", profile_.muted}, {"ringerMode", profile_.muted ? 0 : 2}});
  });
  switches(host_, "START_LISTEN_AUDIO_MUTE_INFO", "STOP_LISTEN_AUDIO_MUTE_INFO", watches_mute_);
  getter(host_, "IS_AUDIO_MUTE_LISTEN_OPEN", [this] { return watches_mute_; });

  host_.sync_command("SYSINFO_CAN_OPEN_URL",
                     [this](const Command& command) { return wrapped(can_open(command.text("url"))); });
  host_.invoke_command("SYSINFO_OPEN_URL", [this](const Command& command) {
    return can_open(opened_urls_.emplace_back(command.text("url")));
  });
}

void DeviceService::install_android_hardware() {
  getter(host_, "IS_SUPPORT_HARDWARE_INFO", [] { return wrapped(true); });
  probe(host_, "SYSINFO_CPU_USAGE", cpu_usage);
  switches(host_, "SYSINFO_CPU_START_MONITOR", "SYSINFO_CPU_STOP_MONITOR", watches_cpu_);
  getter(host_, "SYSINFO_CPU_MONITOR_ENABLE", [this] { return watches_cpu_; });

  getter(host_, "SYSINFO_MEMORY", [this] { return map({{"Total", profile_.total_memory}}); });
  probe(host_, "SYSINFO_MEMORY_V2", [this] { return process_memory(); });
  getter(host_, "SYSINFO_STORAGE", [this] {
    return map({{"availableInternalStorage", profile_.free_storage}});
  });
  getter(host_, "GET_STORAGE_INFO", [this] {
    const Value sizes = storage();
    sizes.set("external_total_storage_size", profile_.total_storage);
    sizes.set("external_available_storage_size", profile_.free_storage);
    return sizes;
  });

  getter(host_, "SYSINFO_BATTERY", [] { return battery("status"); });
  getter(host_, "SYSINFO_LAUNCH_BATTERY", [] { return battery("status"); });
  probe(host_, "SYSINFO_BATTERY_V2", [] { return battery("state"); });
  host_.async_command("SYSINFO_BATTERY_EXT", [](const Command& command, Reply reply) {
    const auto measured = [&](std::string_view name, double value) {
      return command.params.empty() || command.params[name].is_true() ? value : 0;
    };
    reply.json(map({{"temperature", measured("temperature", 31.5)},
                    {"voltage", measured("voltage", 4.1)},
                    {"capacity", measured("capacity", 4500)},
                    {"rest_rate", measured("capacity", 0.8)},
                    {"electricity", measured("electricity", -350)}}));
  });

  probe(host_, "GET_GPU_INFO", [] {
    return map({{"model", "Sample GPU"}, {"vendor", "Sample"}, {"version", "OpenGL ES 3.2"}});
  });
  getter(host_, "SYSINFO_OPENGL", [] { return map({{"version", "3.2"}}); });
  getter(host_, "SYSINFO_LAUNCH_TIME", [this] { return launch_time(); });
}

}  // namespace vuvodez::sandbox
