// A set of ids by their text, each kept with the id as it came. Looked up in a frame's loop, so a lookup by
// text builds nothing and allocates nothing: open addressing over a power-of-two table of cached hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

class IdSet {
 public:
  bool contains(std::string_view key) const { return find(key) != kNone; }
  // Replaces the id kept under that text.
  void insert(std::string_view key, Value id);
  void erase(std::string_view key);
  void clear();
  size_t size() const { return size_; }

  // The ids, in no defined order.
  template <class F>
  void for_each(F visit) const {
    for (const Slot& slot : slots_) {
      if (slot.used) visit(slot.id);
    }
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    std::string key;
    Value id;
    bool used = false;
  };
  static constexpr size_t kNone = SIZE_MAX;

  size_t find(std::string_view key) const;
  void grow();

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace vuvodez
