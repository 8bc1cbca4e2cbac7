// One object per value that outlives the process. Creating one touches no store, so they make good members:
//
//   LazyKeyStore last_login_{sdk(), "LAST_LOGIN", {.is_json = true, .permanent = false}};
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;
class KeyValueStore;

struct LazyKeyStoreOptions {
  bool auto_save = true;   // Every `set` writes through.
  bool is_json = false;    // The value is stored as JSON text.
  bool permanent = true;   // It survives the clearing of app data, where the OS allows.
  bool is_secret = false;  // Logs mask what it holds (a text whole, a record by its secret fields).
};

// A value in the SDK's own key store, read once and cached. Two objects on one key do not see each other.
class LazyKeyStore {
 public:
  LazyKeyStore(Sdk& sdk, std::string key, LazyKeyStoreOptions options = {});

  // Reads the store while the cache holds nil or false. Malformed JSON reads as nil.
  Value get();
  // As `get`, but none while the store cannot be read (see KeyValueStore::read): a caller that changes a part
  // of the value must then not write it back.
  std::optional<Value> load();
  void set(Value value);
  // Saving nil deletes the entry. A value that JSON, or for a plain entry MessagePack, cannot carry leaves
  // the entry as it was.
  void save();
  void remove();

  // The object as a game sees it: a map of `get`, `set`, `save` and `delete`, bound to this object.
  Value to_value();

 private:
  KeyValueStore& store() const;
  void hold_secret() const;

  Sdk& sdk_;
  std::string key_;
  LazyKeyStoreOptions options_;
  Value value_;
};

// A text in the preferences store of the OS, read and written through. Windows stores nothing.
class SPKeyStore {
 public:
  SPKeyStore(Sdk& sdk, std::string name, std::string key);

  Value get() const;
  // False where the host cannot store it. With `async_apply` Android returns before the write.
  bool set(const Value& value, bool async_apply = false) const;
  void remove() const;
  bool is_empty() const;

 private:
  Sdk& sdk_;
  std::string name_;
  std::string key_;
};

// `LazyKeyStore.New` and `SPKeyStore.New` of the facade, for callers that reach it by name. Each object that
// they give lives as long as its methods are held.
void describe_value_stores(Sdk& sdk, Exports& facade);

}  // namespace vuvodez
