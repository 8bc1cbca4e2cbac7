#include "sandbox/host/device_service.h"

#include <cmath>

#include "sandbox/host/app_event_service.h"

namespace vuvodez::sandbox {

DeviceProfile DeviceProfile::of(Os os) {
  switch (os) {
    case Os::kAndroid:
      return {.pzdid = "android-pzdid-0001",
              .device_id = "android-device-0001",
              .install_id = "android-install-0001",
              .advertising_id = "android-gaid-0001",
              .brand = "Sample",
              .model = "Sample Phone 1",
              .os_version = "33",
              .user_agent = "Mozilla/5.0 (Linux; Android 13; Sample Phone 1)",
              .cpu_model = "Sample SoC 8",
              .width = 1080,
              .height = 2400};
    case Os::kIos:
      return {.pzdid = "ios-pzdid-0001",
              .install_id = "ios-idfv-0001",
              .advertising_id = "ios-idfa-0001",
              .sdk_versions = {{"VUVODEZ", "2.12.0"}, {"VUVODEZ_BASE", "2.12.0"}},
              .model = "iPhone X",
              .os_version = "16.4",
              .user_agent = "Mozilla/5.0 (iPhone; CPU iPhone OS 16_4 like Mac OS X)",
              .cores = 6,
              .width = 375,
              .height = 812};
    case Os::kWindows:
      break;
  }
  return {.pzdid = "pc-machine-0001",
          .brand = "Sample Computers",
          .model = "Sample Tower",
          .os_version = "10.0.19045",
          .cpu_model = "Sample CPU 8",
          .width = 1920,
          .height = 1080};
}

DeviceService::DeviceService(SandboxHost& host) : HostService(host), profile_(DeviceProfile::of(host.os())) {}

void DeviceService::install() {
  if (host_.os() == Os::kAndroid) {
    install_android_identity();
    install_android_state();
    install_android_hardware();
    return;
  }
  host_.sync_function("sdkinfo_get_version_name",
                      [this](std::string_view name) { return sdk_version(name); });
  if (host_.os() == Os::kIos) {
    install_ios_identity();
    install_ios_state();
    install_ios_hardware();
  } else {
    install_windows_identity();
    install_windows_hardware();
  }
}

void DeviceService::offer_text(std::string_view function, const std::string& field) {
  host_.sync_function(function, [&field] { return field; });
}

void DeviceService::on_restart() { watches_network_ = watches_mute_ = watches_cpu_ = false; }

void DeviceService::change_network(int type) {
  profile_.network_type = type;
  if (!watches_network_) return;
  host_.service<AppEventService>().send(AppEventService::kNetworkChange,
                                        map({{"type", "networkStateChange"}, {"state", network_state()}}));
}

void DeviceService::change_mute(bool muted) {
  profile_.muted = muted;
  if (!watches_mute_) return;
  host_.service<AppEventService>().send(AppEventService::kMuteChange,
                                        map({{"type", "audioMuteChange"}, {"isMute", muted}}));
}

Value DeviceService::sdk_version(std::string_view name) const {
  const auto found = profile_.sdk_versions.find(name);
  return found == profile_.sdk_versions.end() ? Value() : Value(found->second);
}

bool DeviceService::can_open(std::string_view url) const {
  for (const std::string& app : profile_.installed_apps) {
    if (url.starts_with(app)) return true;
  }
  return url.starts_with("http://") || url.starts_with("https://") || url == "app-settings:";
}

int DeviceService::network_state() const {
  constexpr int kDefault = 0, kWifi = 2, k4g = 5;
  return profile_.network_type == 0 ? kDefault : profile_.network_type == 1 ? kWifi : k4g;
}

int64_t DeviceService::launch_time() const {
  return std::llround((host_.wall_time() - host_.process_time()).count() * 1000);
}

Value DeviceService::storage() const {
  return map({{"internal_total_storage_size", profile_.total_storage},
              {"internal_available_storage_size", profile_.free_storage}});
}

Value DeviceService::process_memory() const {
  Value memory =
      map({{"total", profile_.total_memory}, {"free", profile_.total_memory / 2}, {"appPSS", 512'000'000}});
  if (host_.os() != Os::kIos) memory.set("VmRSS", 640'000'000);
  return memory;
}

Value DeviceService::cpu_usage() {
  return map({{"succ", true}, {"usage", 48.0}, {"usage_solaris_mode", 6.0}});
}

Value DeviceService::battery(std::string_view state_field) {
  return map({{"level", 80}, {"scale", 100}, {state_field, 1}});
}

Value DeviceService::carrier() { return map({{"mcc", "001"}, {"mnc", "01"}}); }

}  // namespace vuvodez::sandbox
