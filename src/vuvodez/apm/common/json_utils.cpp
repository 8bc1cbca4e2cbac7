/*
 * Routes JSON encoding and decoding through one chosen codec, with the SDK's own as the fallback.
 * Native codecs are registered by name first; init() then copies the one under the stored name
 * into chosen_, and encode() and decode() yield nothing until a choice is made. describe() exports
 * the same calls, with nil where there is no result.
 */
#include "vuvodez/apm/common/json_utils.h"

#include <exception>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_json_utils";

JsonCodec own_codec() {
  return {[](const Value& value) { return json::encode(value); },
          [](std::string_view text) { return json::decode(text); }};
}

}  // namespace

void JsonUtils::add_codec(std::string_view name, JsonCodec codec) {
  // Replaces a codec of the same name. chosen_ holds a copy, so a codec added or replaced here is
  // used only after the next init().
  codecs_[std::string(name)] = std::move(codec);
}

void JsonUtils::set_cjson_lib_path(const Value& name) {
  if (!name.is_text() || name.text().empty()) return;
  cjson_lib_path_ = name.text();
  init();
}

void JsonUtils::init() {
  Log& log = use<Log>();
  if (!cjson_lib_path_.empty()) {
    const auto found = codecs_.find(cjson_lib_path_);
    // A codec that lacks either function is passed over, since calling an empty std::function
    // throws.
    if (found != codecs_.end() && found->second.encode && found->second.decode) {
      log.debug(kTag, "using ", cjson_lib_path_, " as json-parser");
      chosen_ = found->second;
      return;
    }
  }
  log.debug(kTag, "using vuvodez_json as json-parser");
  chosen_ = own_codec();
}

std::optional<std::string> JsonUtils::encode(const Value& value) const {
  if (!chosen_) return std::nullopt;
  return chosen_->encode(value);
}

Value JsonUtils::decode(std::string_view text) const {
  if (!chosen_ || text.empty()) return {};
  // A std::exception from the codec becomes nil, the same result as for empty text.
  try {
    return chosen_->decode(text);
  } catch (const std::exception&) {
    return {};
  }
}

void JsonUtils::describe(Exports& exports) {
  exports.function("set_cjson_lib_path", &JsonUtils::set_cjson_lib_path);
  exports.function("init", &JsonUtils::init);
  exports.function("encode", [this](const Value& value) -> Value {
    const std::optional<std::string> text = encode(value);
    return text ? Value(*text) : Value();
  });
  exports.function("decode",
                   [this](const Value& text) { return text.is_text() ? decode(text.text()) : Value(); });
  exports.function("safe_decode",
                   [this](const Value& text) { return text.is_text() ? safe_decode(text.text()) : Value(); });
}

}  // namespace vuvodez
