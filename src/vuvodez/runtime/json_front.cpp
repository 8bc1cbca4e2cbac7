#include "vuvodez/runtime/json_front.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kFrontTag = "base#vuvodez_json";
constexpr std::string_view kHostTag = "base#vuvodez_host_json";
constexpr double kLastOutdatedApiLevel = 19;

}  // namespace

Value JsonModule::new_array() const { return is_host_json_ ? map() : list(); }

std::optional<double> JsonModule::outdated_api_level() const {
  if (!on_android()) return std::nullopt;
  const std::optional<double> level = to_number(use<Sysinfo>().os_version()).number();
  return level && *level <= kLastOutdatedApiLevel ? level : std::nullopt;
}

void JsonModule::describe(Exports& exports) {
  const Callback encode = [](const Value& value) { return json::encode(value); };
  const Callback decode = [](const Value& text) { return json::decode(text.text()); };
  exports.function("encode", encode);
  exports.function("safe_encode", encode);
  exports.function("decode", decode);
  exports.function("safe_decode", decode);
  exports.function("newArray", &JsonModule::new_array);
  exports.variable("is_host_json", [this] { return is_host_json_; });
}

void JsonFront::load() { use<Log>().plain(kFrontTag, " uses the codec package"); }

void JsonFront::enable_host_json(bool enable) {
  if (!host().call(host_names::kJsonIsSupportGlobal).first().truthy()) {
    return use<Log>().plain(kFrontTag, " this host version does not support its JSON binding for global use");
  }
  is_host_json_ = enable && !outdated_api_level() && host().has(host_names::kJsonBinding);
  if (is_host_json_) use<Log>().plain(kFrontTag, " uses the host JSON binding");
}

std::optional<std::string> JsonFront::encode_with_option(const Value& value, const Value& options) const {
  const bool as_arrays = is_host_json_ && options["encode_empty_array"].truthy();
  return json::encode(value, as_arrays ? json::EmptyTables::kAsArrays : json::EmptyTables::kByKind);
}

void JsonFront::describe(Exports& exports) {
  JsonModule::describe(exports);
  exports.function("enable_host_json", &JsonFront::enable_host_json);
  exports.function("encode_with_option", &JsonFront::encode_with_option);
}

void HostJson::load() {
  is_host_json_ = host().has(host_names::kJsonBinding);
  if (!is_host_json_) use<Log>().plain(kHostTag, " the codec package stands in for the host JSON binding");
}

void HostJson::prepare() {
  const std::optional<double> level = outdated_api_level();
  if (!level) return;
  use<Log>().plain(kHostTag, " uses the codec package on API level ", *level);
  is_host_json_ = false;
}

std::optional<std::string> HostJson::encode_as_array(const Value& value) const {
  return json::encode(value, is_host_json_ ? json::EmptyTables::kAsArrays : json::EmptyTables::kByKind);
}

void HostJson::describe(Exports& exports) {
  JsonModule::describe(exports);
  exports.function("prepare", &HostJson::prepare);
  exports.function("encode_as_array", &HostJson::encode_as_array);
}

}  // namespace vuvodez
