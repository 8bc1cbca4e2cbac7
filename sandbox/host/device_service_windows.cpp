#include "sandbox/host/device_service.h"

namespace vuvodez::sandbox {
namespace {

// An asynchronous function that always succeeds.
template <class Getter>
void probe(SandboxHost& host, std::string_view name, Getter answer) {
  host.async_function(name, [answer](Reply reply) {
    const Value record = answer();
    record.set("succ", true);
    reply.json(record);
  });
}

}  // namespace

void DeviceService::install_windows_identity() {
  offer_text("sysinfo_idfa", profile_.pzdid);
  offer_text("sysinfo_os_version", profile_.os_version);
  offer_text("sysinfo_mac", profile_.mac);
  offer_text("sysinfo_time_zone", profile_.time_zone);
  offer_text("sysinfo_country", profile_.country);
  offer_text("sysinfo_language", profile_.language);
  offer_text("sysinfo_app_version_name", profile_.app_version);

  host_.sync_function("sysinfo_install_time", [] { return 1'600'000'000; });
  host_.sync_function("sysinfo_update_time", [] { return 1'650'000'000; });
  host_.sync_function("is_passive_mode", [this] { return profile_.passive_mode ? 1 : 0; });
  // The program ends and starts again; a test sees it in the calls.
  host_.sync_function("restart_process", [] {});
  host_.sync_function("sysinfo_screen_width", [this] { return profile_.width; });
  host_.sync_function("sysinfo_screen_height", [this] { return profile_.height; });
  host_.sync_function("sysinfo_window_size", [] { return Values{1280, 720}; });

  probe(host_, "get_computer_info_async", [this] {
    return map({{"model", profile_.model}, {"manufacturer", profile_.brand}});
  });
  probe(host_, "sysinfo_launch_time", [this] { return map({{"launch_time", launch_time()}}); });
  probe(host_, "network_current_state", [this] {
    return map({{"state", profile_.network_type == 0 ? 1 : 2}});
  });
  host_.async_function("get_screen_refresh_rate", [](Reply reply) {
    reply.json(map({{"frame_rate_max", 60}}));
  });
}

void DeviceService::install_windows_hardware() {
  host_.sync_function("sysinfo_disk_size", [this] { return profile_.total_storage; });
  host_.sync_function("sysinfo_memory_size", [this] { return map({{"Total", profile_.total_memory}}); });
  host_.sync_function("sysinfo_memory_info", [this] {
    const int64_t total = profile_.total_memory;
    return map({{"Length", 64},
                {"MemoryLoad", 50},
                {"TotalPhys", total},
                {"AvailPhys", total / 2},
                {"TotalPageFile", total * 2},
                {"AvailPageFile", total},
                {"TotalVirtual", total * 4},
                {"AvailVirtual", total * 3},
                {"AvailExtendedVirtual", 0}});
  });
  probe(host_, "sysinfo_memory", [this] { return process_memory(); });
  probe(host_, "sysinfo_cpu_usage", cpu_usage);
  probe(host_, "get_cpu_info_async", [this] {
    const int64_t megahertz = profile_.cpu_max_freq / 1'000'000;
    return map({{"model", profile_.cpu_model}, {"core_num", profile_.cores}, {"max_freq", megahertz}});
  });
  probe(host_, "get_gpu_info_async", [] {
    return map({{"gpus", list({map({{"model", "Sample GPU"},
                                    {"vendor", "Sample"},
                                    {"driver_version", "31.0.15"},
                                    {"memory", 4'294'967'296},
                                    {"availability", 3}})})}});
  });
  probe(host_, "get_disk_info_async", [this] {
    return map({{"disk_info_list", list({map({{"disk_symbol", "C"},
                                              {"total_size", profile_.total_storage},
                                              {"free_size", profile_.free_storage},
                                              {"free_to_caller_size", profile_.free_storage}})})}});
  });
}

}  // namespace vuvodez::sandbox
