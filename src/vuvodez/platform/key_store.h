// Small values that outlive the process, kept by the host. Nothing is cached: every read asks the host. Where
// a store is one table written whole (iOS), a change made while reads fail is held and written by the first
// read that succeeds, so that a failed read does not erase the other entries. Components use these through
// LazyKeyStore and SPKeyStore (runtime/value_stores.h).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

inline constexpr std::string_view kKeyStoreName = "vuvodez";

class KeyValueStore : public Module {
 public:
  using Module::Module;

  virtual Value get(std::string_view key) = 0;
  // As `get`, but none when the store could not be read, which only a store written whole (iOS) tells apart
  // from an absent entry. A caller that changes a part of a stored value must not take none for empty.
  virtual std::optional<Value> read(std::string_view key) { return get(key); }
  // Nil removes the entry on iOS and changes nothing elsewhere. With `apply` Android returns before the
  // write.
  virtual void set(std::string_view key, const Value& value, bool apply = false) = 0;
  virtual void remove(std::string_view key) = 0;
  virtual void clear() = 0;

  void describe(Exports& exports) override;
};

// The permanent store: on iOS the keychain, which outlives the app's data.
class KeyStore : public KeyValueStore {
 public:
  using KeyValueStore::KeyValueStore;
  static std::unique_ptr<KeyStore> create(Sdk& sdk);

  // The table that the apps of a keychain access group share. iOS only: elsewhere nil, and nothing is
  // written.
  virtual Value get_group(const Value& group);
  virtual void set_group(std::string_view key, const Value& group, const Value& value);
  virtual void delete_group(std::string_view key, const Value& group);
  virtual void clear_group(const Value& group);

  // Windows only: moves the store into a sub-directory.
  virtual void custom_sub_dir(const Value& params);

  void describe(Exports& exports) override;
};

// The store that is lost with the app's data: the user defaults on iOS, and KeyStore itself elsewhere.
KeyValueStore& unrecoverable_key_store(Sdk& sdk);

// Preference entries by store name and key, those of other SDKs in the app included. iOS ignores the name.
class SPRawKeyStore : public Module {
 public:
  using Module::Module;
  static std::unique_ptr<SPRawKeyStore> create(Sdk& sdk);

  virtual Value get(std::string_view store, std::string_view key) = 0;
  // False where the host cannot store the value.
  virtual bool set(std::string_view store, std::string_view key, const Value& value, bool apply) = 0;
  virtual void remove(std::string_view store, std::string_view key) = 0;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
