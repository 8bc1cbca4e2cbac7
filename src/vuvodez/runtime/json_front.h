// The two JSON modules that games and hosts know by name. Both stand on core/json.h, which code inside the
// SDK calls directly; they only keep track of which codec the host believes to be in use.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class JsonModule : public Module {
 public:
  using Module::Module;

  // Whether the host's JSON binding counts as the codec in use.
  bool is_host_json() const { return is_host_json_; }
  // An empty list; under the host binding, which has no such thing, a plain empty table.
  Value new_array() const;

  void describe(Exports& exports) override;

 protected:
  // Android hosts up to API level 19 cannot use their binding.
  std::optional<double> outdated_api_level() const;

  bool is_host_json_ = false;
};

// `vuvodez_json`: starts on the SDK's own codec.
class JsonFront final : public JsonModule {
 public:
  using JsonModule::JsonModule;
  void load() override;

  void enable_host_json(bool enable);
  // With `encode_empty_array`, under the host binding, every empty table is written [].
  std::optional<std::string> encode_with_option(const Value& value, const Value& options) const;

  void describe(Exports& exports) override;
};

// `vuvodez_host_json`: prefers the host binding whenever there is one.
class HostJson final : public JsonModule {
 public:
  using JsonModule::JsonModule;
  void load() override;

  // Falls back to the SDK's own codec on an outdated Android host.
  void prepare();
  std::optional<std::string> encode_as_array(const Value& value) const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
