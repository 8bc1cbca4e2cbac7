#include "vuvodez/log/stat_environment.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr double kBytesPerGigabyte = 1024.0 * 1024 * 1024;

void add_android_identity(const Value& device, const Value& package) {
  for (std::string_view kind : {"imei", "gaid"}) {
    if (!package[kind].has_text()) continue;
    device.update(map({{"deviceId", package[kind]}, {"deviceIdType", kind}}));
    return;
  }
}

}  // namespace

void StatEnvironment::load() {
  using namespace topic::quarvel;
  Topics& topics = use<Topics>();
  for (std::string_view name : {LOGIN, ACQUIRE, USER_INFO_CHANGED, SCAN_LOGIN}) {
    topics.subscribe(name, [this](const Value& user) { on_user(user); });
  }
  topics.subscribe(LOGOUT, [this] {
    account_.set("accountCh", "");
    notify_listeners();
  });
}

void StatEnvironment::on_user(const Value& user) {
  const Value platform = user["platform"];
  const bool has_platform = platform.truthy() && platform != "";
  account_.set("accountCh", use<Config>().is_multi_region() ? kOverseasChannel : platform.or_else(""));
  account_.set("accountId", user["uid"]);
  account_.set("chuid", user["pid"]);
  account_.set("chUserType", has_platform ? platform : use<PackageMeta>().get_channel());
  notify_listeners();
}

void StatEnvironment::notify_listeners() {
  const Value account = deep_copy(account_);
  const std::vector<Callback> listeners = listeners_;  // A listener may change the list.
  for (const Callback& listener : listeners) listener(account);
}

void StatEnvironment::add_account_listener(Callback listener) {
  if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(std::move(listener));
}

void StatEnvironment::remove_account_listener(const Callback& listener) { std::erase(listeners_, listener); }

Value StatEnvironment::device() {
  if (device_.is_nil()) device_ = build_device();
  Value device = device_;
  if (!device["pzdid"].has_text()) device.set("pzdid", use<PackageInfo>().get_pkg_info()["pzdid"]);
  return device;
}

// On a cloud instance the package record describes the player's phone, so its `os` decides, not ours.
Value StatEnvironment::build_device() {
  const Value package = use<PackageInfo>().get_pkg_info();
  Value device = map({
      {"ua", package["ua"].or_else(user_agent_)},
      {"fr", package["versions"]["os_version"]},
      {"publishArea", package["publish_area"].or_else("")},
      {"langScript", package["lang_script"].or_else("")},
      {"skyrel", package["skyrel"].or_else("")},
      {"cloudGameMode", package["cloud_game_mode"].or_else("")},
      {"mobileRunMode", package["cloud_game_runmode"].or_else("")},
      {"abType", package["ab_type"].or_else("")},
  });
  for (std::string_view key : {"language", "country", "brand", "model", "time_zone", "hw_machine", "uuid"}) {
    device.set(key, package[key]);
  }
  add_readings(device, package["os"] == name_of(Os::kWindows));
  add_identity(device, package);
  return device;
}

void StatEnvironment::add_readings(const Value& device, bool is_pc) {
  Sysinfo& system = use<Sysinfo>();
  device.set("net", system.network_type_name());
  device.set("ramSize", system.memory());
  if (const auto bytes = to_number(system.get_storage_info()["internal_total_storage_size"]).number()) {
    device.set("totalSize", to_text(*bytes / kBytesPerGigabyte));
  }
  if (const Value screen = system.screen(); screen.is_table()) {
    const Value width = screen["width"].or_else(0);
    const Value height = screen["height"].or_else(0);
    device.set("res", is_pc ? concat(width, '*', height) : concat(height, '*', width));
  }
}

void StatEnvironment::add_identity(const Value& device, const Value& package) {
  const Value os_name = package["os"];
  if (os_name == name_of(Os::kAndroid)) {
    add_android_identity(device, package);
  } else if (os_name == name_of(Os::kIos)) {
    device.update(map({{"deviceId", package["idfa"]},
                       {"deviceIdType", "idfa"},
                       {"idfa", package["idfa"]},
                       {"idfv", package["idfv"]},
                       {"mivoExtInfo", json::decode(use<Sysinfo>().sysinfo_mivo_ext_info().text())}}));
  } else if (os_name == name_of(Os::kWindows)) {
    device.update(map({{"caidInfo", map()},
                       {"cda", map()},
                       {"weibo", map()},
                       {"ttDID", ""},
                       {"uuid", ""},
                       {"pcAdToken", use<DeviceFeatures>().get_pc_ad_token()}}));
  } else {
    return;
  }
  device.set("os", os_name);
}

Value StatEnvironment::channel() {
  if (channel_.is_nil()) {
    const Value package = use<PackageInfo>().get_pkg_info();
    channel_ = map(
        {{"ch", package["qk_channel_id"].or_else("")}, {"subCh", package["qk_sub_channel_id"].or_else("")}});
  }
  return channel_;
}

Value StatEnvironment::game() {
  if (game_.is_nil()) {
    const Value package = use<PackageInfo>().get_pkg_info();
    game_ = map({{"pkgName", package["pkg_name"]},
                 {"appVer", package["versions"]["app_version_name"]},
                 {"abType", package["ab_type"]},
                 {"ptid", use<PackageMeta>().get_ptid()}});
  }
  return game_;
}

Value StatEnvironment::whole() {
  // First, because reading a PC's advertising token resets the environment.
  const Value device_record = device();
  if (whole_.is_nil()) {
    whole_ = map({{"runId", sdk().uuid()},
                  {"accInfo", account_},
                  {"devInfo", device_record},
                  {"chInfo", channel()},
                  {"gmInfo", game()}});
  }
  return whole_;
}

void StatEnvironment::reset() { device_ = channel_ = game_ = whole_ = Value(); }

Value StatEnvironment::refresh_user_agent() {
  user_agent_ = use<Sysinfo>().get_user_agent();
  if (device_.is_table()) device_.set("ua", user_agent_);
  return user_agent_;
}

}  // namespace vuvodez
