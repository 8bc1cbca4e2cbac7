// The JSON codec of the package: the SDK's own, or a native one that the game registered by name and chose.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct JsonCodec {
  std::function<std::optional<std::string>(const Value&)> encode;
  // May throw on bad text; the package calls it under protection.
  std::function<Value(std::string_view)> decode;
};

class JsonUtils final : public Module {
 public:
  using Module::Module;

  // Makes a native codec known by its module name. Only what the game adds can be chosen.
  void add_codec(std::string_view name, JsonCodec codec);
  // A non-empty text is stored and the codec chosen at once; anything else is ignored.
  void set_cjson_lib_path(const Value& name);
  // Chooses the stored native codec when it is known and whole, else the SDK's own.
  void init();

  // Nothing before `init`, and nothing when the value cannot be written.
  std::optional<std::string> encode(const Value& value) const;
  // Nil for "", for text that does not parse, and before `init`.
  Value decode(std::string_view text) const;
  Value safe_decode(std::string_view text) const { return decode(text); }

  void describe(Exports& exports) override;

 private:
  std::map<std::string, JsonCodec, std::less<>> codecs_;
  std::string cjson_lib_path_;
  std::optional<JsonCodec> chosen_;
};

}  // namespace vuvodez
