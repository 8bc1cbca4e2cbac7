// One host function a getter. What never changes and is read often is held once it is known.
#include <cmath>
#include <optional>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/ios/ios_cutout.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/platform/mobile_sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#ios_sysinfo";
constexpr std::string_view kPzdidKey = "pzdid";
constexpr std::string_view kHomeMarketChannel = "998233";

class IosSysinfo final : public MobileSysinfo {
 public:
  using MobileSysinfo::MobileSysinfo;

  Value pzdid() override;
  Value idfa() override { return ask("sysinfo_idfa"); }
  Value idfv() override { return ask("sysinfo_idfv"); }
  Value uuid() override { return idfv(); }

  Value app_name() override { return ask("sysinfo_app_name").or_else(""); }
  Value app_version_code() override { return ask("sysinfo_app_version_code"); }
  Value app_version_name() override { return ask("sysinfo_app_version_name"); }
  Value package_name() override { return ask("sysinfo_bundleid"); }
  Value is_passive_mode() override { return ask("is_passive_mode"); }
  Value sysinfo_mivo_ext_info() override { return ask_once(ext_info_, "sysinfo_mivo_ext_info"); }
  Value sysinfo_ios_app_on_mac() override { return ask("sysinfo_ios_app_on_mac"); }
  Value qk_channel_id() override;
  Value qk_sub_channel_id() override { return ask("sysinfo_sub_channel_id").or_else(""); }
  bool is_app_install(const Value& name) override { return can_open_url(name).truthy(); }

  Value model() override { return ask("sysinfo_model"); }
  Value brand() override { return "Apple"; }
  Value machine() override { return ask("sysinfo_machine"); }
  Value hw_machine() override { return ask_once(hw_machine_, "sysinfo_hw_machine"); }
  Value os_version() override { return ask("sysinfo_os_version"); }
  Value get_user_agent() override;
  Value country() override { return ask("sysinfo_country").or_else(""); }
  Value language() override;
  Value language_script() override;
  Value time_zone() override { return ask("sysinfo_time_zone").or_else(""); }

  Value network_type() override { return ask("sysinfo_network_type"); }
  Value network_current_state() override { return ask("network_current_state").or_else(0); }
  void network_monitor_start() override { ask("sysinfo_network_monitor_start"); }
  void network_monitor_stop() override { ask("sysinfo_network_monitor_stop"); }
  bool is_vpn_connected() override { return ask("is_vpn_connected").truthy(); }
  Value mobile_info() override { return ask("sysinfo_mobile_info"); }

  Value get_cpu_cores_count() override { return ask("sysinfo_cores_count"); }
  void cpu_usage(Callback cb) override { calls().async_call("sysinfo_cpu_usage", cb); }
  Value memory() override { return ask("sysinfo_total_memory"); }
  void memory_detail(Callback cb) override { calls().async_call("sysinfo_memory", cb); }
  Value get_storage_info() override { return ask("get_storage_info"); }
  void get_gpu_info(Callback cb) override { cb(map()); }
  bool is_support_hardware_info() override {
    return calls().has_function("sysinfo_cores_count") && calls().has_function("sysinfo_total_memory");
  }

  Value battery() override { return ask("sysinfo_battery"); }
  Value launch_battery() override { return ask("sysinfo_launch_battery"); }
  void battery_v2(Callback cb) override { calls().async_call("sysinfo_battery_v2", cb); }
  Value get_boot_time() override { return ask("sysinfo_get_boot_time"); }
  Value launch_time() override { return ask("sysinfo_launch_time"); }

  Value screen() override { return ask("sysinfo_screen_size"); }
  Value screen_width() override { return screen()["width"]; }
  Value screen_height() override { return screen()["height"]; }
  Value cutout() override;
  void update_screen_scale_ratio(double ratio) override {
    // Cloud play sends it; an infinity would scale the cut-out into numbers that no record can carry.
    if (ratio < 1 && std::isfinite(ratio)) scale_ratio_ = ratio;
  }
  void get_screen_refresh_rate(Callback cb) override;

  void get_audio_mute_info(Callback cb) override;
  void start_listen_audio_mute() override { ask("start_listen_audio_mute"); }
  void stop_listen_audio_mute() override { ask("stop_listen_audio_mute"); }
  Value is_audio_mute_listen_open() override { return ask("is_audio_mute_listen_open"); }
  void set_audio_category(const Value& category) override {
    calls().sync_call("sysinfo_set_audio_category", category);
  }
  Value get_audio_category() override { return ask("sysinfo_audio_category"); }

  Value can_open_url(const Value& url) override { return calls().sync_call("can_open_url", url); }

  void describe(Exports& exports) override;

 private:
  Value open_with_system(Value url) override { return calls().sync_call("sysinfo_open_url", url); }
  void answer_cutout(Callback cb) override;
  Value hardware_record() override;
  Value get_keychain_share_group_name();
  // Language, script where there is one, and region.
  std::vector<std::string> language_parts() {
    return split_string(ask("sysinfo_apple_languages").text(), "-");
  }

  HostCalls& calls() { return use<HostCalls>(); }
  Value ask(std::string_view function) { return calls().sync_call(function); }
  Value ask_once(Value& held, std::string_view function) {
    return held.is_nil() ? held = ask(function) : held;
  }

  Value pzdid_;
  Value share_group_;
  Value user_agent_;
  Value hw_machine_;
  Value ext_info_;
  double scale_ratio_ = 1;
};

Value IosSysinfo::pzdid() {
  if (!pzdid_.is_nil()) return pzdid_;
  KeyStore& keychain = use<KeyStore>();
  const std::optional<Value> stored = keychain.read(kPzdidKey);
  pzdid_ = stored.value_or(Value());
  if (!pzdid_.has_text()) {
    pzdid_ = ask("sysinfo_pzdid");
    // A keychain that cannot be read (a locked device) may hold another id, which stays for later starts.
    if (!stored) {
      use<Log>().warn(kTag, "the keychain cannot be read; the host's pzdid is stored nowhere");
      return pzdid_.or_else("");
    }
    if (pzdid_.has_text()) keychain.set(kPzdidKey, pzdid_);
  }
  // The full game and its cloud-play client share one id through the access group.
  if (pzdid_.has_text()) keychain.set_group(kPzdidKey, get_keychain_share_group_name(), pzdid_);
  return pzdid_.or_else("");
}

Value IosSysinfo::get_keychain_share_group_name() {
  if (share_group_.is_nil()) {
    const Value cloud_game = use<Zuvoze>().get_sdk_infos()["CLOUD_GAME"];
    share_group_ = cloud_game["meta_data"]["keychain_share_group"].or_else(package_name());
  }
  return share_group_;
}

Value IosSysinfo::qk_channel_id() {
  const bool is_home_market =
      !use<Config>().is_multi_region() && use<Zuvoze>().get_sdk_infos().has("KESGAMES");
  return is_home_market ? kHomeMarketChannel : "";
}

Value IosSysinfo::get_user_agent() {
  const auto is_unknown = [this] { return user_agent_.is_nil() || user_agent_ == "unknown"; };
  if (is_unknown()) user_agent_ = ask("_sysinfo_get_user_agent");
  if (is_unknown()) user_agent_ = ask("_sysinfo_get_user_agent_jf").or_if_nil(user_agent_);
  return user_agent_;
}

Value IosSysinfo::language() {
  const std::vector<std::string> parts = language_parts();
  return parts.empty() ? "" : parts.front();
}

Value IosSysinfo::language_script() {
  const std::vector<std::string> parts = language_parts();
  return parts.size() == 3 ? parts[1] : "";
}

Value IosSysinfo::hardware_record() {
  return map({{"cpu", map({{"core_num", get_cpu_cores_count()}})},
              {"gpu", map()},
              {"memory", map({{"total_size", in_millions(memory())}})},
              {"model", hw_machine()},
              {"brand", brand()}});
}

Value IosSysinfo::cutout() {
  return ios_cutout(ask("sysinfo_statusbar_orientation").integer_or(0), screen(),
                    ask("sysinfo_safearea_inset"), model().text());
}

void IosSysinfo::answer_cutout(Callback cb) {
  const Value record = cutout();
  scale_cutout(record, scale_ratio_);
  cb(record);
}

void IosSysinfo::get_screen_refresh_rate(Callback cb) {
  calls().async_call("get_screen_refresh_rate", [cb](const Value& rates) {
    complete_refresh_rates(rates);
    cb(rates);
  });
}

void IosSysinfo::get_audio_mute_info(Callback cb) {
  if (!cb) return;
  calls().async_call("sysinfo_audio_mute_info", [cb](const Value& text) {
    if (!text.is_text()) return cb(false, -1, "native error");
    const Value info = json::decode(text.text());
    return info.is_table() ? cb(true, info) : cb(false, -1, "json decode error");
  });
}

void IosSysinfo::describe(Exports& exports) {
  MobileSysinfo::describe(exports);
  exports.function("idfv", &Sysinfo::idfv);
  exports.function("machine", &Sysinfo::machine);
  exports.function("hw_machine", &Sysinfo::hw_machine);
  exports.function("get_keychain_share_group_name", &IosSysinfo::get_keychain_share_group_name);
  exports.function("set_audio_category", &Sysinfo::set_audio_category);
  exports.function("get_audio_category", &Sysinfo::get_audio_category);
}

}  // namespace

std::unique_ptr<Sysinfo> make_ios_sysinfo(Sdk& sdk) { return std::make_unique<IosSysinfo>(sdk); }

}  // namespace vuvodez
