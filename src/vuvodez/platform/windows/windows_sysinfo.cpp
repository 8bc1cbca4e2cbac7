// A PC host offers few getters, so most answers are neutral. Processor, computer, graphics and disks are
// described by asynchronous probes; loading starts the first two, whose answers are kept.
#include <cmath>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#win";
constexpr std::string_view kMachineIdKey = "mv_win_ut";
constexpr Seconds kGpuTimeLimit = 6s;
constexpr int kUnknown = -1;

Value filled(std::initializer_list<std::string_view> fields, int value) {
  Value record = map();
  for (std::string_view field : fields) record.set(field, value);
  return record;
}

void refuse(const Callback& cb, const Value& reply) {
  cb(false, reply["code"].or_else(-1), reply["message"].or_else(""));
}

class WindowsSysinfo final : public Sysinfo {
 public:
  using Sysinfo::Sysinfo;
  void load() override {
    get_cpu_info_async([this] { get_computer_info_async({}); });
  }

  Value idfa() override;
  Value pzdid() override { return idfa(); }
  Value uuid() override { return idfa(); }
  Value si() override { return idfa(); }
  Value mac() override { return calls().sync_call("sysinfo_mac"); }

  Value package_name() override { return use<PackageInfo>().get_pkg_info()["pkg_name"].or_else(""); }
  Value app_name() override { return package_name(); }
  Value app_version_name() override { return ask("sysinfo_app_version_name", ""); }
  Value install_time() override { return ask_whole_number("sysinfo_install_time"); }
  Value update_time() override { return ask_whole_number("sysinfo_update_time"); }
  Value is_passive_mode() override {
    return calls().has_function("is_passive_mode") ? calls().sync_call("is_passive_mode") != Value(0)
                                                   : Value();
  }

  Value model() override { return computer_["model"].or_else(""); }
  Value brand() override { return computer_["brand"].or_else(""); }
  Value os_version() override { return ask("sysinfo_os_version", "windows"); }
  Value get_user_agent() override { return calls().default_user_agent(); }
  Value country() override { return ask("sysinfo_country", ""); }
  Value language() override { return ask("sysinfo_language", ""); }
  Value time_zone() override { return ask("sysinfo_time_zone", ""); }

  Value network_type() override { return network_type::kWifi; }
  Value network_type_name() override { return "wifi"; }
  Value network_current_state() override { return kUnknown; }
  void network_current_state_async(Callback cb) override { probe("network_current_state", cb); }

  Value get_cpu_model() override { return cpu_["model"]; }
  Value get_cpu_max_freq() override { return cpu_["max_freq"]; }
  Value get_cpu_cores_count() override { return cpu_["core_num"]; }
  void cpu_usage(Callback cb) override { probe("sysinfo_cpu_usage", cb); }
  Value memory() override { return ask("sysinfo_memory_size", map({{"Total", kUnknown}})); }
  Value memory_info() override;
  void memory_detail(Callback cb) override { probe("sysinfo_memory", cb); }
  Value get_storage_info() override;
  void get_disk_info_async(Callback cb) override;
  void get_cpu_info_async(Callback cb) override;
  void get_computer_info_async(Callback cb) override;
  void get_gpu_info(Callback cb) override;
  bool is_support_hardware_info() override {
    return calls().has_function("get_cpu_info_async") && calls().has_function("get_gpu_info_async");
  }
  void get_hardware_info(Callback cb) override;

  void launch_time_async(Callback cb) override { probe("sysinfo_launch_time", cb, {map()}); }
  void run_time_async(Callback cb) override;

  Value screen() override;
  Value screen_width() override { return ask("sysinfo_screen_width", kUnknown); }
  Value screen_height() override { return ask("sysinfo_screen_height", kUnknown); }
  Value cutout() override {
    return map({{"cutout_rects", list({filled({"x", "y", "width", "height"}, 0)})},
                {"safe_inset", filled({"top", "left", "bottom", "right"}, 0)}});
  }
  void get_screen_refresh_rate(Callback cb) override;

  Value can_open_url(const Value& url) override { return true; }

  void describe(Exports& exports) override;

 private:
  Value open_with_system(Value url) override {
    return use<WebView>().open(url, Value(), map({{"webview_type", WebView::kSystemBrowser}}));
  }

  HostCalls& calls() { return use<HostCalls>(); }
  Value ask(std::string_view function, const Value& fallback) {
    return calls().sync_call(function).or_else(fallback);
  }
  Value ask_whole_number(std::string_view function);
  // cb(reply); one that does not decode reads as an empty record.
  void probe(std::string_view function, const Callback& cb, Args args = {});
  // on_reply(reply), after it has been logged.
  void logged_probe(std::string_view function, const Callback& on_reply, const Deadline& deadline = {});
  void fill_cache(Value& cache, std::string_view function, Value (*read)(const Value& reply),
                  const Callback& cb);

  Value machine_id_;
  Value computer_ = map();
  Value cpu_ = filled({"core_num", "max_freq"}, kUnknown);
};

// An empty id is neither stored nor kept: one failed read must not leave the PC without an id for good.
Value WindowsSysinfo::idfa() {
  if (machine_id_.has_text()) return machine_id_;
  machine_id_ = use<KeyStore>().get(kMachineIdKey);
  const bool was_stored = machine_id_.has_text();
  if (!was_stored) {
    machine_id_ = ask("sysinfo_idfa", "");
    if (machine_id_.has_text()) use<KeyStore>().set(kMachineIdKey, machine_id_);
  }
  use<Log>().plain("win idfa:", machine_id_, ", is_cache:", was_stored);
  return machine_id_;
}

Value WindowsSysinfo::ask_whole_number(std::string_view function) {
  const Value whole = std::floor(to_number(calls().sync_call(function)).number_or(kUnknown));
  return whole.integer_or(kUnknown);
}

Value WindowsSysinfo::memory_info() {
  return ask("sysinfo_memory_info",
             filled({"Length", "MemoryLoad", "TotalPhys", "AvailPhys", "TotalPageFile", "AvailPageFile",
                     "TotalVirtual", "AvailVirtual", "AvailExtendedVirtual"},
                    kUnknown));
}

Value WindowsSysinfo::get_storage_info() {
  return map({{"internal_total_storage_size", ask("sysinfo_disk_size", kUnknown)},
              {"internal_available_storage_size", kUnknown},
              {"external_total_storage_size", kUnknown},
              {"external_available_storage_size", kUnknown}});
}

void WindowsSysinfo::probe(std::string_view function, const Callback& cb, Args args) {
  calls().async_call_with_opts(
      function, {}, [cb](const Value& reply) { cb(table_or_empty(reply)); }, args);
}

void WindowsSysinfo::logged_probe(std::string_view function, const Callback& on_reply,
                                  const Deadline& deadline) {
  calls().async_call_with_opts(function, deadline, [this, function, on_reply](const Value& reply) {
    use<Log>().debug(kTag, function, " result");
    use<Log>().debug(kTag, reply);
    on_reply(reply);
  });
}

void WindowsSysinfo::fill_cache(Value& cache, std::string_view function, Value (*read)(const Value& reply),
                                const Callback& cb) {
  if (cache.has("model")) {
    cb(true, cache);
    return;
  }
  if (!calls().has_function(function)) return refuse(cb, {});
  logged_probe(function, [&cache, read, cb](const Value& reply) {
    if (!reply["succ"].truthy()) return refuse(cb, reply);
    cache = read(reply);
    cb(true, cache);
  });
}

void WindowsSysinfo::get_cpu_info_async(Callback cb) {
  const auto read = [](const Value& reply) {
    return map({{"model", reply["model"]}, {"core_num", reply["core_num"]}, {"max_freq", reply["max_freq"]}});
  };
  fill_cache(cpu_, "get_cpu_info_async", read, cb);
}

void WindowsSysinfo::get_computer_info_async(Callback cb) {
  const auto read = [](const Value& reply) {
    return map({{"model", reply["model"]}, {"brand", reply["manufacturer"]}});
  };
  fill_cache(computer_, "get_computer_info_async", read, cb);
}

void WindowsSysinfo::get_disk_info_async(Callback cb) {
  if (!calls().has_function("get_disk_info_async"))
    return refuse(cb, map({{"message", "native is old version"}}));
  logged_probe("get_disk_info_async", [cb](const Value& reply) {
    if (!reply["succ"].truthy()) return refuse(cb, reply);
    cb(true, reply["disk_info_list"]);
  });
}

void WindowsSysinfo::get_gpu_info(Callback cb) {
  const Callback give_up = [cb] { cb(map()); };
  if (!calls().has_function("get_gpu_info_async")) {
    give_up();
    return;
  }
  const Callback on_reply = [this, cb, give_up](const Value& reply) {
    if (reply["succ"].truthy()) return cb(reply);
    use<Log>().debug(kTag, "get_gpu_info fail, code: ", reply["code"], " ,message: ", reply["message"]);
    return give_up();
  };
  logged_probe("get_gpu_info_async", on_reply, {kGpuTimeLimit, give_up});
}

void WindowsSysinfo::get_hardware_info(Callback cb) {
  if (!is_support_hardware_info()) {
    cb(map());
    return;
  }
  const Value hardware = map({{"cpu", map()},
                              {"gpu", map()},
                              {"memory", map({{"total_size", memory()}})},
                              {"model", model()},
                              {"brand", brand()}});
  get_cpu_info_async([this, hardware, cb](bool succ, const Value& cpu) {
    if (!succ) {
      cb(map());
      return;
    }
    hardware.set("cpu", cpu);
    get_gpu_info([hardware, cb](const Value& reply) {
      hardware.set("gpus", reply["gpus"]);
      cb(hardware);
    });
  });
}

void WindowsSysinfo::run_time_async(Callback cb) {
  if (!cb) return;
  launch_time_async([this, cb](const Value& reply) {
    const bool succ = reply["succ"].truthy() && reply["launch_time"].is_number();
    cb(map({{"succ", succ}, {"run_time", succ ? millis_since(reply["launch_time"]) : Value()}}));
  });
}

Value WindowsSysinfo::screen() {
  const Value record = map({{"width", screen_width()}, {"height", screen_height()}, {"scale", kUnknown}});
  if (calls().has_function("sysinfo_window_size")) {
    const Values size = host().call("sysinfo_window_size");
    record.set("window_width", size[0].or_else(kUnknown));
    record.set("window_height", size[1].or_else(kUnknown));
  }
  return record;
}

void WindowsSysinfo::get_screen_refresh_rate(Callback cb) {
  probe("get_screen_refresh_rate", [cb](const Value& rates) {
    rates.set("frame_rate_now", rates["frame_rate_now"].or_else(kUnknown));
    complete_refresh_rates(rates);
    cb(rates);
  });
}

void WindowsSysinfo::describe(Exports& exports) {
  Sysinfo::describe(exports);
  exports.function("si", &Sysinfo::si);
  exports.function("get_cpu_info_async", &Sysinfo::get_cpu_info_async);
  exports.function("get_computer_info_async", &Sysinfo::get_computer_info_async);
}

}  // namespace

std::unique_ptr<Sysinfo> make_windows_sysinfo(Sdk& sdk) { return std::make_unique<WindowsSysinfo>(sdk); }

}  // namespace vuvodez
