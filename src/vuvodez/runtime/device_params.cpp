#include "vuvodez/runtime/device_params.h"

#include <cmath>
#include <iterator>
#include <memory>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"

namespace vuvodez {
namespace {

constexpr double kKilo = 1024;

struct SizeField {
  std::string_view ours;
  std::string_view hosts;
};

constexpr SizeField kPcMemoryFields[] = {
    {"mem_total_phys", "TotalPhys"},
    {"mem_total_virtual", "TotalVirtual"},
    {"mem_avail_phys", "AvailPhys"},
    {"mem_avail_virtual", "AvailVirtual"},
    {"mem_total_page_file", "TotalPageFile"},
    {"mem_avail_page_file", "AvailPageFile"},
    {"mem_avail_extended_virtual", "AvailExtendedVirtual"},
};
constexpr SizeField kDiskFields[] = {
    {"_total_size", "total_size"},
    {"_available_size", "free_size"},
    {"_available_to_caller_size", "free_to_caller_size"},
};
constexpr SizeField kPhoneStorageFields[] = {
    {"storage_info_internal_total_size", "internal_total_storage_size"},
    {"storage_info_internal_available_size", "internal_available_storage_size"},
    {"storage_info_external_total_size", "external_total_storage_size"},
    {"storage_info_external_available_size", "external_available_storage_size"},
};

constexpr std::string_view kPcNetworks[] = {"default", "unknown", "wifi", "wired"};
constexpr std::string_view kPhoneNetworks[] = {"default", "unknown", "wifi", "2G", "3G", "4G", "5G"};
constexpr int kPcNetworkUnsupported = -1;

// "" for anything but a number.
Value in_kilo(const Value& size) {
  const std::optional<double> number = to_number(size).number();
  return number ? Value(*number / kKilo) : "";
}

std::string blank_joined(const Value& first, const Value& second) {
  return concat(first.or_else(""), " ", second.or_else(""));
}

std::string_view network_name(Os os, const Value& state) {
  const int64_t code = state.integer_or(INT64_MAX);
  const auto pick = [code](const auto& names) {
    return code >= 0 && code < std::ssize(names) ? names[code] : "";
  };
  if (os != Os::kWindows) return pick(kPhoneNetworks);
  return code == kPcNetworkUnsupported ? "unsupport" : pick(kPcNetworks);
}

// One dynamic record in the making. The open queries keep it alive.
class DynamicParams : public std::enable_shared_from_this<DynamicParams> {
 public:
  DynamicParams(Sdk& sdk, Callback cb) : sdk_(sdk), device_(sdk.use<Sysinfo>()), cb_(std::move(cb)) {}

  void collect() {
    const bool on_pc = sdk_.os() == Os::kWindows;
    add_sizes("", kPcMemoryFields, device_.memory_info());
    device_.device_info({"cpu", "memory"}, expect(&DynamicParams::add_load));
    if (sdk_.os() == Os::kAndroid)
      device_.battery_ext({"temperature", "voltage"}, expect(&DynamicParams::add_battery));
    if (on_pc) {
      device_.run_time_async(expect(&DynamicParams::add_pc_run_time));
    } else {
      add_run_time(device_.run_time());
    }
    if (sdk_.os() != Os::kIos) device_.get_gpu_info(expect(&DynamicParams::add_adapters));
    if (on_pc) {
      device_.get_disk_info_async(expect(&DynamicParams::add_disks));
    } else {
      add_sizes("", kPhoneStorageFields, device_.get_storage_info());
    }
    device_.network_current_state_async(expect(&DynamicParams::add_network));
    count_answer();
  }

 private:
  Callback expect(void (DynamicParams::*add)(Args)) {
    ++open_answers_;
    return [self = shared_from_this(), add](Args answer) {
      (*self.*add)(answer);
      self->count_answer();
    };
  }

  void count_answer() {
    if (--open_answers_ != 0) return;
    const double heap_bytes = sdk_.host().call(host_names::kHeapInUse).first().number_or(0);
    record_.set("script_mem", std::round(heap_bytes / kKilo / kKilo));
    cb_(record_);
  }

  template <size_t N>
  void add_sizes(std::string_view prefix, const SizeField (&fields)[N], const Value& source) {
    for (const SizeField& field : fields)
      record_.set(concat(prefix, field.ours), in_kilo(source[field.hosts]));
  }

  void add_load(Args answer) {
    const Value& probes = answer[1];  // A failure has its message here, which has no fields.
    record_.set("cpu", probes["cpu"]["usage_solaris_mode"]);
    record_.set("cpu_total", probes["cpu"]["usage"]);
    for (const SizeField& field : {SizeField{"mem", "appPSS"}, SizeField{"rss_mem", "VmRSS"}}) {
      const Value size = in_kilo(probes["memory"][field.hosts]);
      if (size.number_or(0) > 0) record_.set(field.ours, size);
    }
  }

  void add_battery(Args answer) {
    for (const std::string_view field : {"temperature", "voltage"}) {
      if (answer[0][field].number_or(-1) >= 0) record_.set(field, answer[0][field]);
    }
  }

  void add_run_time(const Value& millis) {
    if (millis.is_number()) record_.set("runtime", std::floor(millis.number_or(0) / 1000));
  }

  void add_pc_run_time(Args answer) {
    if (answer[0]["succ"].truthy()) add_run_time(answer[0]["run_time"]);
  }

  void add_adapters(Args answer) {
    const Value& reply = answer[0];
    if (sdk_.os() == Os::kAndroid) {
      if (!reply.empty()) add_adapter(1, reply, 0, reply["version"], "");
      return;
    }
    if (!reply["succ"].truthy()) return;
    int number = 1;
    for (const Value& gpu : reply["gpus"].items()) {
      add_adapter(number++, gpu, in_kilo(in_kilo(gpu["memory"])), gpu["driver_version"], gpu["availability"]);
    }
  }

  void add_adapter(int number, const Value& gpu, const Value& memory, const Value& driver_version,
                   const Value& availability) {
    const std::string key = concat("gpu", number);
    record_.set(key, blank_joined(gpu["vendor"], gpu["model"]));
    record_.set(key + "_memory", memory);
    record_.set(key + "_driver_version", driver_version.or_else(""));
    record_.set(key + "_availability", availability.or_else(""));
  }

  void add_disks(Args answer) {
    if (!answer[0].truthy()) return;
    for (const Value& disk : answer[1].items()) {
      add_sizes(concat("storage_info_", disk["disk_symbol"].or_else("")), kDiskFields, disk);
    }
  }

  void add_network(Args answer) {
    if (answer[0]["succ"].truthy()) record_.set("network", network_name(sdk_.os(), answer[0]["state"]));
  }

  Sdk& sdk_;
  Sysinfo& device_;
  Callback cb_;
  Value record_ = map({{"temperature", ""}, {"voltage", ""}, {"network", ""}});
  int open_answers_ = 1;  // `collect` counts as one, so that an immediate answer cannot end the wait early.
};

}  // namespace

void DeviceParams::async_get_static_params(Callback cb) {
  Sysinfo& device = use<Sysinfo>();
  const Value record = map({{"res", use<Stat>().env_info()["devInfo"]["res"].or_else("")},
                            {"os", name_of(os())},
                            {"os_ver", device.os_version()},
                            {"cpu_model", device.get_cpu_model().or_else("")},
                            {"device", blank_joined(device.brand(), device.model())}});
  use<Profile>().get_device_score([record, cb](bool succ, const Value& score) {
    record.set("cpu_score", succ ? score["cpu"] : "");
    record.set("gpu_score", succ ? score["gpu"] : "");
    cb(record);
  });
}

void DeviceParams::async_get_dynamic_params(Callback cb) {
  std::make_shared<DynamicParams>(sdk(), std::move(cb))->collect();
}

void DeviceParams::describe(Exports& exports) {
  exports.function("async_get_static_params", &DeviceParams::async_get_static_params);
  exports.function("async_get_dynamic_params", &DeviceParams::async_get_dynamic_params);
}

}  // namespace vuvodez
