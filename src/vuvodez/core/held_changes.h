// The changes made to a keyed store while its file cannot be read. They wait here and join the next whole
// read in the order they were made: a removal made meanwhile stays removed, a set goes over the stored value.
// The store writes nothing while it is not read whole, so that what could not be read is never written over.
//
//   if (!held_.set(key, value)) write(key, value);  // held until the store reads whole
//   ...
//   if (held_.join(erase_from(stored), put_into(stored))) write(stored);
#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vuvodez {

template <class Key, class T>
class HeldChanges {
 public:
  // What is held for one key: whether a removal came first, and the value set after it, if any.
  struct Change {
    Key key;
    bool is_removed = false;
    std::optional<T> value;
  };

  // Whether the store has been read whole since it last could not be; until it is, changes are held.
  bool is_read() const { return is_read_; }

  // Holds a set while the store is not read whole. False once it is: the change is then the caller's to
  // write.
  bool set(const Key& key, T value) {
    if (is_read_) return false;
    Change change = take(key);
    change.value = std::move(value);
    changes_.push_back(std::move(change));
    return true;
  }

  // As `set`, for a removal; a value set earlier meanwhile is forgotten with it.
  bool remove(const Key& key) {
    if (is_read_) return false;
    Change change = take(key);
    change.is_removed = true;
    change.value.reset();
    changes_.push_back(std::move(change));
    return true;
  }

  // As `set`, or as `remove` for a nil record, in a store of open records where nil removes.
  bool put(const Key& key, T value) requires requires { value.is_nil(); }
  { return value.is_nil() ? remove(key) : set(key, std::move(value)); }

  // Each key once, in the order of its last change.
  const std::vector<Change>& changes() const { return changes_; }
  bool empty() const { return changes_.empty(); }

  // A read that failed: the changes after it are held again. What is already held stays.
  void unread() { is_read_ = false; }

  // A whole read: the held changes go over it in the order they were made, as `removed(key)` and then
  // `put(key, value)`, and the store counts as read. Whether anything was held, so that the joined whole must
  // be written.
  template <class Removed, class Put>
  bool join(Removed&& removed, Put&& put) {
    is_read_ = true;
    if (changes_.empty()) return false;
    for (Change& change : std::exchange(changes_, {})) {
      if (change.is_removed) removed(change.key);
      if (change.value) put(change.key, std::move(*change.value));
    }
    return true;
  }

  // The store's whole is known without a read, as after it was cleared or replaced whole: nothing stays held.
  void known() {
    is_read_ = true;
    changes_.clear();
  }

 private:
  // The change held for the key, taken out of its place; a fresh one when none is.
  Change take(const Key& key) {
    const auto found = std::find_if(changes_.begin(), changes_.end(),
                                    [&key](const Change& change) { return change.key == key; });
    if (found == changes_.end()) return Change{key};
    Change change = std::move(*found);
    changes_.erase(found);
    return change;
  }

  std::vector<Change> changes_;
  bool is_read_ = false;
};

}  // namespace vuvodez
