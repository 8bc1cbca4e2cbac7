// The accounts that have logged in on this device through one channel, for its pages' quick login. Entries
// are open records that pages receive as they are stored. Every change is saved at once, except while the
// store cannot be read: the entries changed and removed meanwhile are then held, and go over the stored ones
// at the first read that succeeds.
#pragma once

#include <string>

#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/value.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class AccountHistory : public Module {
 public:
  AccountHistory(Sdk& sdk, std::string store_key);

  // Loads the stored entries. Any other operation does so too, if it comes first.
  void init() { entries(); }

  // Records a login. A record without the channel's required fields is ignored.
  virtual void update(const Value& record) = 0;

  // `delete`. Anything but a non-empty text is ignored.
  void remove(const Value& key);

  // A new list of the live entries.
  virtual Value get_list();

  void describe(Exports& exports) override;

 protected:
  // The live map from key to entry.
  const Value& entries();
  // Changes the entry in memory; nil removes it.
  void put(const std::string& key, const Value& entry);
  // As `put`, and saves.
  void store(const std::string& key, const Value& entry);
  // An entry made while the store could not be read, joined with the one stored under its key, as if it had
  // been made from that one.
  virtual Value joined(const Value& stored, const Value& made) const { return made; }

 private:
  LazyKeyStore store_;
  Value entries_;  // What the store held, with the changes since; while it cannot be read, those changes.
  HeldChanges<std::string, Value> held_;
};

}  // namespace vuvodez
