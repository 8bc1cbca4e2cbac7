// What a device says about itself: identity, network, hardware, screen, and the native SDKs' versions. The
// answers come from a profile, which a test may edit at any time.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

struct DeviceProfile {
  // A typical device of that OS.
  static DeviceProfile of(Os os);

  std::string pzdid;  // On a PC, the machine id.
  std::string device_id, install_id, advertising_id;

  std::string app_name = "Sample Game";
  std::string package_name = "com.example.game";
  std::string app_version = "1.0.0";
  int app_version_code = 100;
  std::map<std::string, std::string, std::less<>> sdk_versions = {{"VUVODEZ", "2.12.0"}};
  Value manifest = map();                             // Android's meta-data entries.
  std::set<std::string, std::less<>> installed_apps;  // Package names, or URL schemes such as "line://".

  std::string brand, model, os_version, user_agent;
  std::string mac = "02:00:5e:10:00:01";  // A PC's only.
  std::string country = "US";
  std::string language = "en";
  std::string language_script;
  std::string time_zone = "America/New_York";

  int network_type = 1;       // 0 none, 1 Wi-Fi, 2 mobile data.
  bool passive_mode = false;  // The game, not the SDK, drives the frame loop.
  bool on_vpn = false;
  bool muted = false;

  std::string cpu_model;
  int cores = 8;
  int64_t cpu_max_freq = 2'800'000'000;
  int64_t total_memory = 8'000'000'000;
  int64_t total_storage = 128'000'000'000;
  int64_t free_storage = 64'000'000'000;

  int width = 0, height = 0;  // In points on iOS.
  int scale = 3;
  int orientation = 1;  // Of the iOS status bar.

  // Further or differing fields of Android's static list.
  Value static_list = map();
};

class DeviceService final : public HostService {
 public:
  explicit DeviceService(SandboxHost& host);
  void install() override;
  void on_restart() override;

  DeviceProfile& profile() { return profile_; }

  // Both tell the app while its monitor or listener runs.
  void change_network(int type);
  void change_mute(bool muted);

  // The URLs that a phone was asked to hand to another app.
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

 private:
  void install_android_identity();
  void install_android_state();
  void install_android_hardware();
  void install_ios_identity();
  void install_ios_state();
  void install_ios_hardware();
  void install_windows_identity();
  void install_windows_hardware();
  // A host function that answers a field of the profile as it is at the time.
  void offer_text(std::string_view function, const std::string& field);

  Value android_static_list() const;
  Value sdk_version(std::string_view name) const;
  bool can_open(std::string_view url) const;
  int network_state() const;
  int64_t launch_time() const;
  Value storage() const;
  Value process_memory() const;
  static Value cpu_usage();
  static Value battery(std::string_view state_field);
  static Value carrier();

  DeviceProfile profile_;
  std::vector<std::string> opened_urls_;
  bool watches_network_ = false;
  bool watches_mute_ = false;
  bool watches_cpu_ = false;
};

}  // namespace vuvodez::sandbox
