#include "vuvodez/libs/header.h"

#include <algorithm>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

Value header_value(const Value& value) { return value.is_bool() ? Value(to_text(value)) : value; }

std::string_view guess_network_type_name(Sdk& sdk) {
  const Value type = sdk.use<Sysinfo>().network_type_cache();
  if (type == network_type::kWifi) return "wifi";
  return type == network_type::kMobile ? "4g" : "unknown";
}

}  // namespace

Header Header::New(Sdk& sdk, const Value& headers) {
  const Value folded = map();
  for (const auto& [name, value] : headers.entries()) {
    if (value.is_table() || value.is_callback()) {
      sdk.use<Log>().plain("http#headers value error, type:", value.type_name(), ", key:", name);
    }
    // A name already in lower case, as a host sends most, is taken as it stands.
    const std::string_view given = name.is_text() ? name.view() : std::string_view();
    if (name.is_text() &&
        std::none_of(given.begin(), given.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      folded.set(given, header_value(value));
    } else {
      folded.set(to_lower(to_text(name)), header_value(value));
    }
  }
  return {folded, true};
}

Value Header::folded(Sdk& sdk, const Value& own_headers) {
  const bool kept =
      own_headers.is_map() && own_headers.all_text_entries([](const Value& name, const Value& value) {
        const std::string_view given = name.view();
        return !value.is_bool() && !value.is_table() && !value.is_callback() &&
               std::none_of(given.begin(), given.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
      });
  return kept ? own_headers : New(sdk, own_headers).to_value();
}

Header Header::over(const Value& headers) { return {table_or_empty(headers), false}; }

Header Header::of(const Value& record) {
  const Header headers = over(record["headers"]);
  record.set("headers", headers.map_);
  return headers;
}

Value Header::get(std::string_view name) const {
  for (const auto& [key, value] : map_.entries()) {
    if (equals_ignoring_case(key.text(), name)) return value;
  }
  return {};
}

void Header::set(std::string_view name, const Value& value) const {
  std::string spelling = folds_names_ ? to_lower(name) : std::string(name);
  for (const Value::Entry& entry : map_.entries()) {
    if (!equals_ignoring_case(entry.key.text(), name)) continue;
    spelling = entry.key.text();
    map_.erase(spelling);
  }
  map_.set(spelling, header_value(value));
}

Header check_and_update_headers(Sdk& sdk, const Value& headers) {
  const Header completed = Header::New(sdk, headers);
  if (!completed.has("User-Agent")) completed.set("User-Agent", sdk.use<HostCalls>().default_user_agent());
  if (!completed.has("Accept-Charset")) completed.set("Accept-Charset", "UTF-8");
  completed.set("Net-Type", guess_network_type_name(sdk));
  if (!completed.has("trace-id")) {
    const Value device_id = sdk.use<PackageInfo>().get_pkg_info()["pzdid"];
    completed.set("trace-id", concat(device_id.text(), '-', sdk.wall_time()));
  }
  return completed;
}

}  // namespace vuvodez
