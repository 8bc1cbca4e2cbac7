// The last record of every configuration namespace, read from the key store once and written back whole.
// While the store cannot be read nothing is written: the changes are held, and go over the stored records at
// the first read that succeeds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

// The version of a record that has none.
inline constexpr int kNoConfigVersion = -1;

class NamespaceCache final : public Module {
 public:
  using Module::Module;

  // The live map from namespace to record.
  const Value& records();
  // The live record, or nil.
  Value find(std::string_view name);
  // The product that the records were fetched for, in lower case; "" when none says.
  std::string product();

  // Takes in the fetched records that are not older than the cached ones, saves once, and gives those whose
  // content is new.
  std::vector<Value> merge(const Value& fetched);
  // One namespace, or all.
  void drop(const std::optional<std::string>& name);

  LazyKeyStore& store() { return store_; }

 private:
  enum class Change { kNone, kVersion, kContent };

  Change compare(const Value& cached, const Value& fetched) const;
  // Nil drops the namespace.
  void put(const std::string& name, const Value& record);
  void save();

  LazyKeyStore store_{sdk(), "NAMESPACE_INFOS", {.auto_save = false, .is_json = true, .permanent = false}};
  Value records_;
  HeldChanges<std::string, Value> held_;  // By namespace.
};

}  // namespace vuvodez
