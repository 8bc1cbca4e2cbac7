// A PC has one store for the whole SDK, and no preferences store.
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/key_store_dialects.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

class WindowsKeyStore final : public KeyStore {
 public:
  using KeyStore::KeyStore;

  Value get(std::string_view key) override { return host().call("keystore_get", key).first(); }

  void set(std::string_view key, const Value& value, bool) override {
    if (!value.is_nil()) host().call("keystore_set", key, value);
  }

  void remove(std::string_view key) override { host().call("keystore_delete", key); }

  void clear() override { host().call("keystore_clear"); }

  void custom_sub_dir(const Value& params) override {
    const Value text = params.empty() ? std::nullopt : json::encode(params);
    if (text.is_nil()) return use<Log>().plain("custom_sub_dir sub_dir_param is invalid");
    use<Log>().plain("custom_sub_dir:", text);
    host().call("keystore_custom_sub_dir", text);
  }
};

class NoPreferences final : public SPRawKeyStore {
 public:
  using SPRawKeyStore::SPRawKeyStore;

  Value get(std::string_view, std::string_view) override { return {}; }
  bool set(std::string_view, std::string_view, const Value&, bool) override { return false; }
  void remove(std::string_view, std::string_view) override {}
};

}  // namespace

std::unique_ptr<KeyStore> make_windows_key_store(Sdk& sdk) { return std::make_unique<WindowsKeyStore>(sdk); }

std::unique_ptr<SPRawKeyStore> make_windows_preferences(Sdk& sdk) {
  return std::make_unique<NoPreferences>(sdk);
}

}  // namespace vuvodez
