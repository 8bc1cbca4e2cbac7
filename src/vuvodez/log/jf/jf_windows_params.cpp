/*
 * Builds the analytics records of a PC from two independent inputs. An event goes through
 * fill_params to Stat, and the record that Stat hands back is completed in place before the
 * caller's callback sees it. The role is shared state: update_role_info replaces it, and
 * fill_role_info_params merges it into an event. fill_params does not add the role itself, so an
 * event that needs it must pass through fill_role_info_params first. Device details come from
 * Sysinfo, with the white list consulted anew at each read.
 */
#include "vuvodez/log/jf/jf_windows_params.h"

#include <algorithm>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/jf/event_names.h"
#include "vuvodez/log/jf/jf_windows_config.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"

namespace vuvodez {
namespace {

// Stands for a measure that Sysinfo could not give. get_res turns it into "", while get_memory
// passes the -1 on.
constexpr int kUnknown = -1;

}  // namespace

// Gives role_ its four keys as "" from the start, so an event filled before the first role update
// still carries them.
void JfWindowsParams::load() { update_role_info({}); }

// Replaces the whole role and keeps nothing of the former one: an update with only `player_id`
// also resets the role name and both server keys to "".
void JfWindowsParams::update_role_info(const Value& params) {
  role_ = map({{"roleId", params["player_id"].or_else("")},
               {"roleName", params["player_name"].or_else("")},
               {"serverId", params["server_id"].or_else("")},
               {"serverName", params["server_name"].or_else("")}});
}

void JfWindowsParams::fill_role_info_params(const Value& event) const {
  // An event without `params` gets a table here first, because the next line looks the table up
  // again in the event and merges the role into it.
  event.set("params", table_or_empty(event["params"]));
  event["params"].update(role_);
}

void JfWindowsParams::fill_params(const Value& event, Callback cb) {
  use<Stat>().get_jf_format_data(event["event_name"], event["params"], [this, cb](const Value& record) {
    fill_event_log(record);
    cb(record);
  });
}

void JfWindowsParams::fill_event_log(const Value& record) {
  using namespace jf_event;
  record.set("src", "pxsdk");
  const Value name = record["event"];
  // Other events pass with `src` as their only addition.
  if (name == SDK_START_UP || name == SDK_START_UP_SUCCESS || name == SDK_INSTALL) {
    fill_ext_base_params(record);
  }
}

void JfWindowsParams::fill_ext_base_params(const Value& record) {
  // This Value shares its table with the record, so each set below lands in the record itself.
  const Value device = record["envInfo"]["devInfo"];
  device.set("brand", get_brand());
  device.set("model", get_model());
  device.set("fr", get_os_version());
  device.set("res", get_res());
  device.set("cpuModel", get_cpu_model());
  device.set("ramSize", get_memory());
  device.set("country", get_country());
  device.set("language", use<Sysinfo>().language());
  // Nothing is read for these four, but their keys are still written, each as "".
  for (std::string_view unmeasured : {"hw_machine", "oglVer", "net", "ip"}) device.set(unmeasured, "");
}

// The match is exact and case-sensitive. With the list {"brand", "fr"}, "brand" passes and "model"
// is refused.
bool JfWindowsParams::is_field_in_white_list(std::string_view field) const {
  const std::vector<std::string>& fields = use<JfWindowsConfig>().get_white_privacy_fields();
  return fields.empty() || std::find(fields.begin(), fields.end(), field) != fields.end();
}

Value JfWindowsParams::get_brand() { return is_field_in_white_list("brand") ? use<Sysinfo>().brand() : ""; }

Value JfWindowsParams::get_model() { return is_field_in_white_list("model") ? use<Sysinfo>().model() : ""; }

Value JfWindowsParams::get_os_version() {
  return is_field_in_white_list("fr") ? use<Sysinfo>().os_version() : "";
}

Value JfWindowsParams::get_cpu_model() {
  // The white list knows this field as "cpu", although the record's key is `cpuModel`.
  return is_field_in_white_list("cpu") ? use<Sysinfo>().get_cpu_model() : "";
}

Value JfWindowsParams::get_memory() {
  // Two blanks differ here: "" means that the list refused the field, -1 that it was allowed but
  // no total was known.
  return is_field_in_white_list("ramSize") ? use<Sysinfo>().memory()["Total"].or_else(kUnknown) : "";
}

Value JfWindowsParams::get_country() {
  return is_field_in_white_list("country") ? use<Sysinfo>().country() : "";
}

std::string JfWindowsParams::get_res() {
  const Value width = use<Sysinfo>().screen_width().or_else(kUnknown);
  const Value height = use<Sysinfo>().screen_height().or_else(kUnknown);
  // 1920 and 1080 give "1920*1080". One unknown side blanks the whole text, so a -1 never shows up
  // inside it.
  return width == kUnknown || height == kUnknown ? "" : concat(width, '*', height);
}

void JfWindowsParams::describe(Exports& exports) {
  exports.function("update_role_info", &JfWindowsParams::update_role_info);
  exports.function("fill_role_info_params", &JfWindowsParams::fill_role_info_params);
  exports.function("fill_params", &JfWindowsParams::fill_params);
  exports.function("fill_event_log", &JfWindowsParams::fill_event_log);
  exports.function("fill_ext_base_params", &JfWindowsParams::fill_ext_base_params);
  exports.function("is_field_in_white_list", &JfWindowsParams::is_field_in_white_list);
  exports.function("get_brand", &JfWindowsParams::get_brand);
  exports.function("get_model", &JfWindowsParams::get_model);
  exports.function("get_os_version", &JfWindowsParams::get_os_version);
  exports.function("get_cpu_model", &JfWindowsParams::get_cpu_model);
  exports.function("get_memory", &JfWindowsParams::get_memory);
  exports.function("get_country", &JfWindowsParams::get_country);
  exports.function("get_res", &JfWindowsParams::get_res);
}

}  // namespace vuvodez
