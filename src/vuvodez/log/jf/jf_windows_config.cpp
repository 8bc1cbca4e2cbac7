#include "vuvodez/log/jf/jf_windows_config.h"

#include <algorithm>
#include <array>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/log/jf/event_names.h"

namespace vuvodez {
namespace {

using namespace jf_event;

constexpr std::array kMediaEvents{SDK_START_UP, SDK_START_UP_SUCCESS, SDK_INSTALL, SDK_HEARTBEAT};
constexpr std::array<std::string_view, 3> kDefaultPrefixes{"game.", "client.", "sdk."};

}  // namespace

void JfWindowsConfig::load() { api_server_ = settings().pc_analytics_url; }

void JfWindowsConfig::init(const Value& params) {
  if (const Value prefixes = params["white_event_prefix_arr"]; prefixes.is_table()) {
    extra_prefixes_ = texts_of(prefixes);
  }
  if (const Value fields = params["white_privacy_fields"]; fields.is_table()) {
    privacy_fields_ = texts_of(fields);
  }
  black_list_ = params["black_event_arr"].or_else(black_list_);
  update_config(params);
}

void JfWindowsConfig::update_config(const Value& params) {
  api_server_ = params["api_server"].text_or(api_server_);
}

bool JfWindowsConfig::is_media_event(std::string_view event_name) {
  return std::find(kMediaEvents.begin(), kMediaEvents.end(), event_name) != kMediaEvents.end();
}

Value JfWindowsConfig::get_media_event_arr() {
  return std::vector<Value>(kMediaEvents.begin(), kMediaEvents.end());
}

Value JfWindowsConfig::get_default_white_event_prefix_arr() {
  return std::vector<Value>(kDefaultPrefixes.begin(), kDefaultPrefixes.end());
}

bool JfWindowsConfig::has_white_prefix(std::string_view event_name) const {
  const auto begins_name = [event_name](std::string_view prefix) { return event_name.starts_with(prefix); };
  return std::any_of(kDefaultPrefixes.begin(), kDefaultPrefixes.end(), begins_name) ||
         std::any_of(extra_prefixes_.begin(), extra_prefixes_.end(), begins_name);
}

void JfWindowsConfig::describe(Exports& exports) {
  exports.constant("EVENT_NAMES", map({VUVODEZ_NAMED(SDK_START_UP), VUVODEZ_NAMED(SDK_START_UP_SUCCESS),
                                       VUVODEZ_NAMED(SDK_INSTALL), VUVODEZ_NAMED(SDK_HEARTBEAT)}));
  exports.function("init", &JfWindowsConfig::init);
  exports.function("update_config", &JfWindowsConfig::update_config);
  exports.function("get_media_event_arr", &JfWindowsConfig::get_media_event_arr);
  exports.function("get_default_white_event_prefix_arr",
                   &JfWindowsConfig::get_default_white_event_prefix_arr);
  exports.function("get_ext_white_event_prefix_arr", &JfWindowsConfig::get_ext_white_event_prefix_arr);
  exports.function("get_black_event_config", &JfWindowsConfig::get_black_event_config);
  exports.function("get_white_privacy_fields", &JfWindowsConfig::get_white_privacy_fields);
  exports.function("get_api_server", &JfWindowsConfig::get_api_server);
}

}  // namespace vuvodez
