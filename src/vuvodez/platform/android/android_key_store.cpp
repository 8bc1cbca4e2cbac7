// Android keeps everything in preference stores; the SDK's own is the one of its name.
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/key_store_dialects.h"

namespace vuvodez {
namespace {

class AndroidPreferences final : public SPRawKeyStore {
 public:
  using SPRawKeyStore::SPRawKeyStore;

  Value get(std::string_view store, std::string_view key) override {
    return use<HostCalls>().sync_command("KEYSTORE_GET", map({{"service", store}, {"key", key}}))["value"];
  }

  bool set(std::string_view store, std::string_view key, const Value& value, bool apply) override {
    const Value record = map({{"service", store}, {"key", key}, {"value", value}});
    if (apply) record.set("apply", true);
    use<HostCalls>().invoke("KEYSTORE_SET", record);
    return true;
  }

  void remove(std::string_view store, std::string_view key) override {
    use<HostCalls>().invoke("KEYSTORE_DELETE", map({{"service", store}, {"key", key}}));
  }
};

class AndroidKeyStore final : public KeyStore {
 public:
  using KeyStore::KeyStore;

  Value get(std::string_view key) override { return use<SPRawKeyStore>().get(kKeyStoreName, key); }

  void set(std::string_view key, const Value& value, bool apply) override {
    if (!value.is_nil()) use<SPRawKeyStore>().set(kKeyStoreName, key, value, apply);
  }

  void remove(std::string_view key) override { use<SPRawKeyStore>().remove(kKeyStoreName, key); }

  void clear() override { use<HostCalls>().invoke("KEYSTORE_CLEAR", map({{"service", kKeyStoreName}})); }
};

}  // namespace

std::unique_ptr<KeyStore> make_android_key_store(Sdk& sdk) { return std::make_unique<AndroidKeyStore>(sdk); }

std::unique_ptr<SPRawKeyStore> make_android_preferences(Sdk& sdk) {
  return std::make_unique<AndroidPreferences>(sdk);
}

}  // namespace vuvodez
