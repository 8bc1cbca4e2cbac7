// iOS keeps a store as one table, in the keychain or the user defaults, which is read and written whole.
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/platform/key_store_dialects.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// A table that the host reads and writes whole. A read can fail, as the keychain's does while the device is
// locked: the host then answers nothing and a failure text, where a store that holds nothing answers nothing
// alone; an answer that is neither a table nor nothing fails too. While reads fail, changes are held and
// nothing is written; the next whole read joins them and writes the joined table, so that a failed read
// erases no other entry.
class WholeTable {
 public:
  using Write = std::function<void(const Value&)>;

  // What a read answered, with the changes held meanwhile joined and then written through `write`.
  Value seen(const Values& answer, const Write& write) {
    const Value table = answer.first();
    has_failed_ = !table.is_table() && (!table.is_nil() || answer[1].truthy());
    if (has_failed_) {
      held_.unread();
      return table;
    }
    if (held_.empty()) {
      held_.known();
      return table;
    }
    const Value joined = shallow_copy(table_or_empty(table));
    const auto erase = [&joined](const std::string& key) { joined.erase(key); };
    const auto set = [&joined](const std::string& key, const Value& value) { joined.set(key, value); };
    // Removals alone leave a store that holds nothing as it is.
    if (!held_.join(erase, set) || (!table.is_table() && joined.empty())) return table;
    write(joined);
    return joined;
  }

  // The table to write back after the read last seen, with the entry set (nil removes it); none when that
  // read failed, and the change is held.
  std::optional<Value> changed(const Value& answer, std::string_view key, const Value& value) {
    if (has_failed_) {
      held_.put(std::string(key), value);
      return std::nullopt;
    }
    Value table = shallow_copy(table_or_empty(answer));
    table.set(key, value);
    return table;
  }

  void cleared() { held_.known(); }

  // Whether the read last seen failed.
  bool has_failed() const { return has_failed_; }

 private:
  HeldChanges<std::string, Value> held_;
  bool has_failed_ = false;
};

// The entry of a table just read; none when that read failed.
std::optional<Value> entry_of(const WholeTable& table, const Value& read, std::string_view key) {
  if (table.has_failed()) return std::nullopt;
  return read[key];
}

class Keychain final : public KeyStore {
 public:
  using KeyStore::KeyStore;

  Value get(std::string_view key) override { return read()[key]; }
  std::optional<Value> read(std::string_view key) override { return entry_of(table_, read(), key); }

  void set(std::string_view key, const Value& value, bool) override {
    if (auto table = table_.changed(read(), key, value))
      host().call("save_to_keychain", kKeyStoreName, *table);
  }

  // Writes only over a table just read whole; while reads fail, the removal waits for one.
  void remove(std::string_view key) override {
    const Value table = read();
    const std::optional<Value> changed = table_.changed(table, key, {});
    if (changed && table.is_table()) host().call("save_to_keychain", kKeyStoreName, *changed);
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
    if (auto changed = group_table(group).changed(table, key, value))
      host().call("save_to_keychain_group", kKeyStoreName, group, *changed);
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
  Value read() {
    return table_.seen(host().call("load_from_keychain", kKeyStoreName),
                       [this](const Value& table) { host().call("save_to_keychain", kKeyStoreName, table); });
  }

  Value read_group(const Value& group) {
    return group_table(group).seen(host().call("load_from_keychain_group", kKeyStoreName, group),
                                   [this, group](const Value& table) {
                                     host().call("save_to_keychain_group", kKeyStoreName, group, table);
                                   });
  }

  WholeTable& group_table(const Value& group) { return groups_[group.text()]; }

  WholeTable table_;
  std::map<std::string, WholeTable, std::less<>> groups_;
};

class UserDefaultsStore final : public KeyValueStore {
 public:
  using KeyValueStore::KeyValueStore;

  Value get(std::string_view key) override { return read()[key]; }
  std::optional<Value> read(std::string_view key) override { return entry_of(table_, read(), key); }

  void set(std::string_view key, const Value& value, bool) override {
    if (auto table = table_.changed(read(), key, value))
      host().call("save_to_userdefault", kKeyStoreName, *table);
  }

  void remove(std::string_view key) override { set(key, {}, false); }

  void clear() override {
    table_.cleared();
    host().call("delete_from_userdefault", kKeyStoreName);
  }

 private:
  Value read() {
    return table_.seen(host().call("load_from_userdefault", kKeyStoreName), [this](const Value& table) {
      host().call("save_to_userdefault", kKeyStoreName, table);
    });
  }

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
