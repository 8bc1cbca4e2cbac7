// iOS keeps a store as one table, in the keychain or the user defaults, which is read and written whole.
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "vuvodez/core/host.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/key_store_dialects.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// A table that the host reads and writes whole. A read can fail and answer nil, as the keychain does while
// the device is locked, so a change goes to the last table read whole in this process; only a store that
// has answered no table here is taken for empty.
class WholeTable {
 public:
  // What a read answered.
  Value seen(Value answer) {
    if (answer.is_table()) last_ = answer;
    return answer;
  }

  // The table to write back, with the entry set (nil removes it); also what is taken for stored from now on.
  Value changed(const Value& answer, std::string_view key, const Value& value) {
    Value table = shallow_copy(table_or_empty(answer.is_table() ? answer : last_));
    table.set(key, value);
    return last_ = table;
  }

  void cleared() { last_ = {}; }

 private:
  Value last_;
};

class Keychain final : public KeyStore {
 public:
  using KeyStore::KeyStore;

  Value get(std::string_view key) override { return read()[key]; }

  void set(std::string_view key, const Value& value, bool) override {
    host().call("save_to_keychain", kKeyStoreName, table_.changed(read(), key, value));
  }

  void remove(std::string_view key) override {
    const Value table = read();
    if (table.is_table()) host().call("save_to_keychain", kKeyStoreName, table_.changed(table, key, {}));
  }

  void clear() override {
    table_.cleared();
    host().call("delete_from_keychain", kKeyStoreName);
  }

  Value get_group(const Value& group) override {
    if (!group.truthy() || !host().has("load_from_keychain_group")) return {};
    return table_or_empty(read_group(group));
  }

  void set_group(std::string_view key, const Value& group, const Value& value) override {
    if (!group.truthy() || !host().has("save_to_keychain_group")) return;
    const Value table = host().has("load_from_keychain_group") ? read_group(group) : Value();
    host().call("save_to_keychain_group", kKeyStoreName, group,
                group_table(group).changed(table, key, value));
  }

  void delete_group(std::string_view key, const Value& group) override {
    if (host().has("load_from_keychain_group")) set_group(key, group, {});
  }

  void clear_group(const Value& group) override {
    if (!group.truthy()) return;
    group_table(group).cleared();
    host().call("delete_from_keychain_group", kKeyStoreName, group);
  }

 private:
  Value read() { return table_.seen(host().call("load_from_keychain", kKeyStoreName).first()); }

  Value read_group(const Value& group) {
    return group_table(group).seen(host().call("load_from_keychain_group", kKeyStoreName, group).first());
  }

  WholeTable& group_table(const Value& group) { return groups_[group.text()]; }

  WholeTable table_;
  std::map<std::string, WholeTable, std::less<>> groups_;
};

class UserDefaultsStore final : public KeyValueStore {
 public:
  using KeyValueStore::KeyValueStore;

  Value get(std::string_view key) override { return read()[key]; }

  void set(std::string_view key, const Value& value, bool) override {
    host().call("save_to_userdefault", kKeyStoreName, table_.changed(read(), key, value));
  }

  void remove(std::string_view key) override { set(key, {}, false); }

  void clear() override {
    table_.cleared();
    host().call("delete_from_userdefault", kKeyStoreName);
  }

 private:
  Value read() { return table_.seen(host().call("load_from_userdefault", kKeyStoreName).first()); }

  WholeTable table_;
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
