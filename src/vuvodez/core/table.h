// The storage behind a list or a map. Private to core/: everything else goes through Value.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "vuvodez/core/text.h"
#include "vuvodez/core/value.h"

namespace vuvodez::detail {

// Whether the value is a text of these bytes.
inline bool is_text_of(const Value& value, std::string_view text) {
  return value.is_text() && same_text(value.view(), text);
}

// A list keeps one slot an item. A map keeps key and value side by side, in insertion order; an erased entry
// stays as two nils until an insertion closes the gaps, so that erasing never moves an entry under a walk. A
// map too large to search flat gets its index at the first search that needs it, so that a record that is
// only filled and walked never builds one.
struct Table : TableSlots {
  static constexpr size_t kMissing = SIZE_MAX;
  static constexpr size_t kLargestFlatMap = 16;

  // A new table, in an allocation of its own with room for this many slots. Freed by the last reference.
  static Table* make(bool list, size_t room);
  // For a table placed in memory that has room for `room` slots right after it.
  Table(bool list, size_t room) : TableSlots(list, room_after(this, room), static_cast<uint32_t>(room)) {}
  // The memory that a table with room for this many slots takes.
  static size_t allocation_size(size_t room) {
    if (room > UINT32_MAX) throw std::bad_alloc();
    return sizeof(Table) + room * sizeof(Value);
  }

  size_t size() const { return is_list ? slots.size() : slots.size() / 2 - erased; }

  // Maps only. The slot of the key, or kMissing. Inline, as the small maps of a hot path search flat.
  [[gnu::always_inline]] size_t find(std::string_view key) const {
    return is_searched_by_index() || key.size() > kLongestInlineKey ? find_apart(key) : search_flat(key);
  }
  size_t find(const Value& key) const;
  // Nil erases.
  void assign(size_t slot, Value value) {
    if (value.is_nil()) {
      slots[slot] = {};
      ++erased;
    }
    slots[slot + 1] = std::move(value);
  }
  // For a key that the map does not hold. Inline where the entry fits in the slots, as records are filled
  // on every hot path.
  void insert(Value key, Value value) {
    if (value.is_nil()) return;
    if (erased != 0 || index_ || slots.size() + 2 > slots.capacity())
      return insert_anew(std::move(key), std::move(value));
    slots.push_back(std::move(key));
    slots.push_back(std::move(value));
  }
  // Puts the entries as put after put would, with one walk of the map, and gives true; gives false having
  // changed nothing when that walk does not serve: a list, a map searched by its index, too many entries, a
  // key that is not a text or that is named twice.
  bool put_in_one_walk(std::initializer_list<Value::Entry> entries);

  void turn_into_map();
  void clear();

  uint32_t weak_references = 0;
  uint32_t erased = 0;
  // Where the table stands in its NodeBlock; 0 for a table that is an allocation of its own.
  uint32_t block_offset = 0;
  // Counts every change made through Value (see table_to_change in value.cpp).
  uint64_t changes = 0;

  // Whether a search goes through the index rather than along the slots.
  bool is_searched_by_index() const { return slots.size() > 2 * kLargestFlatMap; }

 private:
  static Value* room_after(Table* table, size_t room) {
    return room == 0 ? nullptr : reinterpret_cast<Value*>(table + 1);
  }
  // Up to this size a text key is compared without a call, so that a search along the slots calls nothing.
  static constexpr size_t kLongestInlineKey = 16;

  template <class Key>
  [[gnu::always_inline]] size_t search(const Key& key) const {
    return is_searched_by_index() ? probe(key) : search_flat(key);
  }
  template <class Key>
  [[gnu::always_inline]] size_t search_flat(const Key& key) const {
    for (size_t slot = 0; slot < slots.size(); slot += 2) {
      if (matches(slots[slot], key)) return slot;
    }
    return kMissing;
  }
  // Through the index, or along the slots for a long key.
  size_t find_apart(std::string_view key) const;
  static bool matches(const Value& slot, std::string_view key) { return is_text_of(slot, key); }
  static bool matches(const Value& slot, const Value& key) { return slot == key; }
  // Through the index, which they build when there is none.
  size_t probe(std::string_view key) const;
  size_t probe(const Value& key) const;
  template <class Key>
  size_t probe_index(const Key& key) const;
  // Insertion that closes gaps, grows the slots or keeps the index up.
  void insert_anew(Value key, Value value);
  void close_gaps();
  void drop_index();
  void build_index() const;
  void index_slot(size_t slot) const;

  // Open addressing over the slots of the keys, plus one, in the bits of the mask, and above them bits of
  // the key's hash; only for a map too large to search flat, and built by the first search that needs it (a
  // cache of the slots: searching a const table may build it).
  mutable uint32_t index_mask_ = 0;
  mutable std::unique_ptr<uint32_t[]> index_;
};

// One allocation for a table and the short texts it holds, as a decoder builds them, so that a record costs
// one allocation where it would cost one for each node. Each node frees its share; the last frees the
// allocation.
class NodeBlock {
 public:
  // The room that a text takes in a block; 0 for one that takes an allocation of its own.
  static size_t room_for(std::string_view text);

  // For one table and texts that take `text_room` together; the table has room for `slot_room` slots.
  explicit NodeBlock(size_t text_room, size_t slot_room = 0);
  NodeBlock(const NodeBlock&) = delete;
  NodeBlock& operator=(const NodeBlock&) = delete;
  ~NodeBlock();

  // Once for the block.
  Value table(bool list);
  // For a text whose room_for is not 0.
  Value text(std::string_view text);

 private:
  char* start_;
  size_t used_;
  size_t slot_room_;
};

// The way from a Value to its node and back.
struct Access {
  // Null for a non-table.
  static Table* table(const Value& value) {
    return value.is_table() ? static_cast<Table*>(value.as_.node) : nullptr;
  }
  static Node* node(const Value& value) { return value.as_.node; }

  // These take over one reference.
  static Value adopt_table(Table* table) { return adopt(Value::Kind::kTable, table); }
  static Value adopt_function(Node* function) { return adopt(Value::Kind::kCallback, function); }
  static Value adopt_text(TextNode* text) { return adopt(Value::Kind::kText, text); }

 private:
  static Value adopt(Value::Kind kind, Node* node) {
    Value value;
    value.kind_ = kind;
    value.as_.node = node;
    return value;
  }
};

}  // namespace vuvodez::detail
