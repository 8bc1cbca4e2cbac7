#include "vuvodez/platform/key_store.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/key_store_dialects.h"

namespace vuvodez {

void KeyValueStore::describe(Exports& exports) {
  exports.function("get", &KeyValueStore::get);
  exports.function("set", &KeyValueStore::set);
  exports.function("delete", &KeyValueStore::remove);
  exports.function("clear", &KeyValueStore::clear);
}

std::unique_ptr<KeyStore> KeyStore::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return make_android_key_store(sdk);
  return sdk.os() == Os::kIos ? make_ios_key_store(sdk) : make_windows_key_store(sdk);
}

Value KeyStore::get_group(const Value&) { return {}; }
void KeyStore::set_group(std::string_view, const Value&, const Value&) {}
void KeyStore::delete_group(std::string_view, const Value&) {}
void KeyStore::clear_group(const Value&) {}
void KeyStore::custom_sub_dir(const Value&) {}

void KeyStore::describe(Exports& exports) {
  KeyValueStore::describe(exports);
  exports.function("get_group", &KeyStore::get_group);
  exports.function("set_group", &KeyStore::set_group);
  exports.function("delete_group", &KeyStore::delete_group);
  exports.function("clear_group", &KeyStore::clear_group);
  exports.function("custom_sub_dir", &KeyStore::custom_sub_dir);
}

KeyValueStore& unrecoverable_key_store(Sdk& sdk) {
  return sdk.os() == Os::kIos ? ios_user_defaults_store(sdk) : sdk.use<KeyStore>();
}

std::unique_ptr<SPRawKeyStore> SPRawKeyStore::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return make_android_preferences(sdk);
  return sdk.os() == Os::kIos ? make_ios_preferences(sdk) : make_windows_preferences(sdk);
}

// iOS has no use for the store's name, so callers there may leave it out.
void SPRawKeyStore::describe(Exports& exports) {
  exports.function("get",
                   [this](const Value& store, std::string_view key) { return get(store.text(), key); });
  exports.function("set", [this](const Value& store, std::string_view key, const Value& value, bool apply) {
    return set(store.text(), key, value, apply);
  });
  exports.function("delete", [this](const Value& store, std::string_view key) { remove(store.text(), key); });
}

}  // namespace vuvodez
