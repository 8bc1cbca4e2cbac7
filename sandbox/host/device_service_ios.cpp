#include <memory>

#include "sandbox/host/device_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void DeviceService::install_ios_identity() {
  offer_text("sysinfo_pzdid", profile_.pzdid);
  offer_text("sysinfo_idfa", profile_.advertising_id);
  offer_text("sysinfo_idfv", profile_.install_id);
  offer_text("sysinfo_app_name", profile_.app_name);
  offer_text("sysinfo_app_version_name", profile_.app_version);
  offer_text("sysinfo_bundleid", profile_.package_name);
  offer_text("sysinfo_model", profile_.model);
  offer_text("sysinfo_os_version", profile_.os_version);
  offer_text("sysinfo_country", profile_.country);
  offer_text("sysinfo_time_zone", profile_.time_zone);
  offer_text("_sysinfo_get_user_agent", profile_.user_agent);
  offer_text("_sysinfo_get_user_agent_jf", profile_.user_agent);

  host_.sync_function("sysinfo_app_version_code", [this] { return to_text(profile_.app_version_code); });
  host_.sync_function("sysinfo_apple_languages", [this] {
    const std::string script = profile_.language_script.empty() ? "" : "-" + profile_.language_script;
    return concat(profile_.language, script, '-', profile_.country);
  });
  host_.sync_function("sysinfo_machine", [] { return "iPhone10,3"; });
  host_.sync_function("sysinfo_hw_machine", [] { return "iPhone10,3"; });
  host_.sync_function("sysinfo_sub_channel_id", [] { return ""; });
  host_.sync_function("sysinfo_mivo_ext_info", [] { return "{}"; });
  host_.sync_function("sysinfo_ios_app_on_mac", [] { return false; });
  host_.sync_function("is_passive_mode", [this] { return profile_.passive_mode; });
}

void DeviceService::install_ios_state() {
  host_.sync_function("sysinfo_network_type", [this] { return profile_.network_type; });
  host_.sync_function("network_current_state", [this] { return network_state(); });
  host_.sync_function("sysinfo_network_monitor_start", [this] { watches_network_ = true; });
  host_.sync_function("sysinfo_network_monitor_stop", [this] { watches_network_ = false; });
  host_.sync_function("is_vpn_connected", [this] { return profile_.on_vpn; });
  host_.sync_function("sysinfo_mobile_info", [] { return carrier(); });

  host_.sync_function("sysinfo_screen_size", [this] {
    return map({{"width", profile_.width}, {"height", profile_.height}, {"scale", profile_.scale}});
  });
  host_.sync_function("sysinfo_statusbar_orientation", [this] { return profile_.orientation; });
  host_.sync_function("sysinfo_safearea_inset", [] {
    return map({{"top", 44}, {"left", 0}, {"bottom", 34}, {"right", 0}});
  });
  host_.async_function("get_screen_refresh_rate", [](Reply reply) {
    reply.values({map({{"frame_rate_max", 60}})});
  });

  host_.async_function("sysinfo_audio_mute_info", [this](Reply reply) {
    reply.json(map({{"isMute", profile_.muted}}));
  });
  host_.sync_function("start_listen_audio_mute", [this] { watches_mute_ = true; });
  host_.sync_function("stop_listen_audio_mute", [this] { watches_mute_ = false; });
  host_.sync_function("is_audio_mute_listen_open", [this] { return watches_mute_; });
  const auto category = std::make_shared<std::string>("AVAudioSessionCategorySoloAmbient");
  host_.sync_function("sysinfo_set_audio_category",
                      [category](const std::string& name) { *category = name; });
  host_.sync_function("sysinfo_audio_category", [category] { return *category; });

  host_.sync_function("can_open_url", [this](std::string_view url) { return can_open(url); });
  host_.sync_function("sysinfo_open_url",
                      [this](std::string_view url) { return can_open(opened_urls_.emplace_back(url)); });
}

void DeviceService::install_ios_hardware() {
  host_.sync_function("sysinfo_cores_count", [this] { return profile_.cores; });
  host_.async_function("sysinfo_cpu_usage", [](Reply reply) { reply.values({cpu_usage()}); });
  host_.sync_function("sysinfo_total_memory", [this] { return profile_.total_memory; });
  host_.async_function("sysinfo_memory", [this](Reply reply) { reply.values({process_memory()}); });
  host_.sync_function("get_storage_info", [this] { return storage(); });
  host_.sync_function("sysinfo_battery", [] { return battery("status"); });
  host_.sync_function("sysinfo_launch_battery", [] { return battery("status"); });
  host_.async_function("sysinfo_battery_v2", [](Reply reply) { reply.values({battery("state")}); });
  host_.sync_function("sysinfo_get_boot_time", [] { return 1'600'000'000; });
  host_.sync_function("sysinfo_launch_time", [this] { return launch_time(); });
}

}  // namespace vuvodez::sandbox
