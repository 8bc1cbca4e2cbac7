// iOS keeps a store as one table, in the keychain or the user defaults, which is read and written whole.
#include <exception>

#include "vuvodez/core/host.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/platform/key_store_dialects.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

Value with_entry(const Value& stored, std::string_view key, const Value& value) {
  Value table = table_or_empty(stored);
  table.set(key, value);
  return table;
}

class Keychain final : public KeyStore {
 public:
  using KeyStore::KeyStore;

  Value get(std::string_view key) override { return read()[key]; }

  void set(std::string_view key, const Value& value, bool) override {
    host().call("save_to_keychain", kKeyStoreName, with_entry(read(), key, value));
  }

  void remove(std::string_view key) override {
    const Value table = read();
    if (table.is_table()) host().call("save_to_keychain", kKeyStoreName, with_entry(table, key, {}));
  }

  void clear() override { host().call("delete_from_keychain", kKeyStoreName); }

  Value get_group(const Value& group) override {
    if (!group.truthy() || !host().has("load_from_keychain_group")) return {};
    return table_or_empty(host().call("load_from_keychain_group", kKeyStoreName, group).first());
  }

  void set_group(std::string_view key, const Value& group, const Value& value) override {
    if (!group.truthy() || !host().has("save_to_keychain_group")) return;
    host().call("save_to_keychain_group", kKeyStoreName, group, with_entry(get_group(group), key, value));
  }

  void delete_group(std::string_view key, const Value& group) override {
    if (host().has("load_from_keychain_group")) set_group(key, group, {});
  }

  void clear_group(const Value& group) override {
    if (group.truthy()) host().call("delete_from_keychain_group", kKeyStoreName, group);
  }

 private:
  Value read() const { return host().call("load_from_keychain", kKeyStoreName).first(); }
};

class UserDefaultsStore final : public KeyValueStore {
 public:
  using KeyValueStore::KeyValueStore;

  Value get(std::string_view key) override { return read()[key]; }

  void set(std::string_view key, const Value& value, bool) override {
    host().call("save_to_userdefault", kKeyStoreName, with_entry(read(), key, value));
  }

  void remove(std::string_view key) override { set(key, {}, false); }

  void clear() override { host().call("delete_from_userdefault", kKeyStoreName); }

 private:
  Value read() const { return host().call("load_from_userdefault", kKeyStoreName).first(); }
};

// Older hosts raise on anything in the user defaults that is not a table.
class IosPreferences final : public SPRawKeyStore {
 public:
  using SPRawKeyStore::SPRawKeyStore;

  Value get(std::string_view, std::string_view key) override {
    try {
      return host().call("load_from_userdefault", key).first();
    } catch (const std::exception& error) {
      use<Log>().log("iOS SPRawKeyStore get value error, key: ", key);
      use<Log>().log("sdk catch error msg: ", error.what());
      return {};
    }
  }

  bool set(std::string_view, std::string_view key, const Value& value, bool) override {
    try {
      host().call("save_to_userdefault", key, value);
      return host().has("save_to_userdefault");
    } catch (const std::exception& error) {
      use<Log>().log("iOS SPRawKeyStore set value error, key: ", key,
                     " ,value: ", is_secret_name(key) ? kMask : value);
      use<Log>().log("sdk catch error msg: ", error.what());
      return false;
    }
  }

  void remove(std::string_view, std::string_view key) override {
    host().call("delete_from_userdefault", key);
  }
};

}  // namespace

std::unique_ptr<KeyStore> make_ios_key_store(Sdk& sdk) { return std::make_unique<Keychain>(sdk); }

std::unique_ptr<SPRawKeyStore> make_ios_preferences(Sdk& sdk) {
  return std::make_unique<IosPreferences>(sdk);
}

KeyValueStore& ios_user_defaults_store(Sdk& sdk) { return sdk.use<UserDefaultsStore>(); }

}  // namespace vuvodez
