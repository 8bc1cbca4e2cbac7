#include "vuvodez/core/table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>

namespace vuvodez::detail {
namespace {

template <class Word>
uint64_t load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// One step of the hash: after each product its high half is folded into its low half, where the index's mask
// reads it, so that bytes at the end of a word (its high bits) count as much as those at its start.
uint64_t mixed(uint64_t hash, uint64_t word) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15;
  hash = (hash ^ word) * kMix;
  return hash ^ hash >> 32;
}

// Every byte of the key goes in, up to sixteen bytes with two loads at most.
uint64_t hash_of(std::string_view key) {
  constexpr size_t kWord = sizeof(uint64_t);
  const char* bytes = key.data();
  const size_t size = key.size();
  uint64_t first = 0, last = 0;
  if (size >= kWord) {
    first = load<uint64_t>(bytes);
    last = load<uint64_t>(bytes + size - kWord);
  } else if (size >= sizeof(uint32_t)) {
    first = load<uint32_t>(bytes);
    last = load<uint32_t>(bytes + size - sizeof(uint32_t));
  } else if (size > 0) {
    first = uint64_t{static_cast<uint8_t>(bytes[0])} << 16 |
            uint64_t{static_cast<uint8_t>(bytes[size / 2])} << 8 | static_cast<uint8_t>(bytes[size - 1]);
  }
  uint64_t hash = mixed(size, first);
  for (size_t at = kWord; at + kWord < size; at += kWord) hash = mixed(hash, load<uint64_t>(bytes + at));
  return mixed(hash, last);
}

// The product's high half, where its best bits stand, goes low, where the index's mask reads it.
uint64_t hash_of(const Value& key) {
  if (key.is_text()) return hash_of(key.view());
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15;
  return std::rotl(static_cast<uint64_t>(key.integer_or(0)) * kSpread, 32);
}

// The bits of an index cell above those of its slot: bits of the key's hash other than those that chose the
// cell, so that most keys that differ are told apart without a look at the slots.
uint32_t tag_of(uint64_t hash, uint32_t mask) { return static_cast<uint32_t>(hash >> 32) & ~mask; }

}  // namespace

template <class Key>
size_t Table::probe_index(const Key& key) const {
  if (!index_) build_index();
  const uint64_t hash = hash_of(key);
  const uint32_t tag = tag_of(hash, index_mask_);
  for (auto probe = static_cast<size_t>(hash & index_mask_); index_[probe] != 0;
       probe = (probe + 1) & index_mask_) {
    const uint32_t cell = index_[probe];
    if ((cell & ~index_mask_) != tag) continue;
    const size_t slot = (cell & index_mask_) - 1;
    if (matches(slots[slot], key)) return slot;
  }
  return kMissing;
}

size_t Table::probe(std::string_view key) const { return probe_index(key); }
size_t Table::probe(const Value& key) const { return probe_index(key); }

size_t Table::find_apart(std::string_view key) const { return search(key); }

size_t Table::find(const Value& key) const {
  if (key.is_text()) return search(key.view());
  return key.is_nil() ? kMissing : search(key);
}

namespace {

// Both pushes inline: an entry is appended on every hot path that fills a record.
[[gnu::flatten]] void append(Slots& slots, Value&& key, Value&& value) {
  slots.reserve(slots.size() + 2);
  slots.push_back(std::move(key));
  slots.push_back(std::move(value));
}

}  // namespace

Slots::~Slots() {
  for (Value& value : *this) value.~Value();
  if (data_ != room_) ::operator delete(data_);
}

void Slots::grow(size_t needed) {
  constexpr size_t kFewest = 4;
  if (needed > UINT32_MAX) throw std::bad_alloc();
  const size_t capacity = std::min<size_t>(std::max({needed, 2 * size_t{capacity_}, kFewest}), UINT32_MAX);
  auto* const grown = static_cast<Value*>(::operator new(capacity * sizeof(Value)));
  for (size_t at = 0; at < size_; ++at) new (grown + at) Value(std::move(data_[at]));
  for (Value& moved : *this) moved.~Value();
  if (data_ != room_) ::operator delete(data_);
  data_ = grown;
  capacity_ = static_cast<uint32_t>(capacity);
}

void Slots::remove_nils() {
  Value* const kept_end = std::remove_if(begin(), end(), [](const Value& value) { return value.is_nil(); });
  while (end() != kept_end) pop_back();
}

void Slots::clear() {
  Value* const values = data_;
  const size_t count = size_;
  const bool in_room = data_ == room_;
  // Room that still holds the dropped values is not given out again until they are destroyed, also not by a
  // clear that their destructors make.
  const bool room_free = !in_room && !dropping_room_;
  data_ = room_free ? room_ : nullptr;
  capacity_ = room_free ? room_size_ : 0;
  size_ = 0;
  if (in_room) dropping_room_ = true;
  for (size_t at = 0; at < count; ++at) values[at].~Value();
  if (!in_room) return ::operator delete(values);
  dropping_room_ = false;
  if (data_ == nullptr) {
    data_ = room_;
    capacity_ = room_size_;
  }
}

Table* Table::make(bool list, size_t room) {
  return new (::operator new(allocation_size(room))) Table(list, room);
}

void Table::insert_anew(Value key, Value value) {
  if (erased > size()) close_gaps();
  append(slots, std::move(key), std::move(value));
  if (!index_) return;
  if (slots.size() > index_mask_) {
    build_index();
  } else {
    index_slot(slots.size() - 2);
  }
}

bool Table::put_in_one_walk(std::initializer_list<Value::Entry> entries) {
  constexpr size_t kMostInOneWalk = 16;
  constexpr size_t kSizeClasses = 64;
  const size_t count = entries.size();
  if (is_list || is_searched_by_index() || count > kMostInOneWalk) return false;
  const Value::Entry* const entry = entries.begin();
  // A bit for each entry, by its key's size modulo 64: a held key is compared only with the entries of its
  // size, and most held keys are passed at once.
  uint16_t of_size[kSizeClasses] = {};
  for (size_t i = 0; i < count; ++i) {
    if (!entry[i].key.is_text()) return false;
    const std::string_view key = entry[i].key.view();
    uint16_t& same_size = of_size[key.size() % kSizeClasses];
    for (uint32_t earlier = same_size; earlier != 0; earlier &= earlier - 1) {
      if (same_text(entry[std::countr_zero(earlier)].key.view(), key)) return false;
    }
    same_size = static_cast<uint16_t>(same_size | 1U << i);
  }
  changes += count;
  size_t found[kMostInOneWalk];
  uint32_t missing = (uint32_t{1} << count) - 1;  // A bit for each entry not found yet.
  for (size_t slot = 0; slot < slots.size() && missing != 0; slot += 2) {
    const Value& held = slots[slot];
    if (!held.is_text()) continue;
    const std::string_view text = held.view();
    for (uint32_t candidates = of_size[text.size() % kSizeClasses] & missing; candidates != 0;
         candidates &= candidates - 1) {
      const int i = std::countr_zero(candidates);
      // Records are mostly filled with the very texts that name their keys.
      if (Access::node(entry[i].key) != Access::node(held) && !same_text(entry[i].key.view(), text)) continue;
      found[i] = slot;
      missing &= ~(uint32_t{1} << i);
      break;
    }
  }
  // Entries found keep their places, and the new ones follow in turn.
  size_t added = 0;
  for (size_t i = 0; i < count; ++i) {
    if ((missing >> i & 1) == 0) {
      assign(found[i], entry[i].value);
    } else {
      added += !entry[i].value.is_nil();
    }
  }
  if (added == 0) return true;
  if (erased > size()) close_gaps();
  if (const size_t needed = slots.size() + 2 * added; needed > slots.capacity()) {
    slots.reserve(std::max(needed, 2 * slots.size()));
  }
  // A map searched flat has no index to keep up; the first search past the flat part builds it.
  for (size_t i = 0; i < count; ++i) {
    if ((missing >> i & 1) == 0 || entry[i].value.is_nil()) continue;
    slots.push_back(entry[i].key);
    slots.push_back(entry[i].value);
  }
  return true;
}

void Table::turn_into_map() {
  std::vector<Value> items(std::make_move_iterator(slots.begin()), std::make_move_iterator(slots.end()));
  slots.clear();
  is_list = false;
  for (size_t i = 0; i < items.size(); ++i) insert(i + 1, std::move(items[i]));
}

void Table::clear() {
  erased = 0;
  drop_index();
  slots.clear();
}

void Table::close_gaps() {
  slots.remove_nils();
  erased = 0;
  drop_index();
}

void Table::drop_index() {
  index_.reset();
  index_mask_ = 0;
}

void Table::build_index() const {
  index_mask_ = static_cast<uint32_t>(std::bit_ceil(slots.size() + 1) - 1);
  index_ = std::make_unique<uint32_t[]>(size_t{index_mask_} + 1);
  for (size_t slot = 0; slot < slots.size(); slot += 2) {
    if (!slots[slot].is_nil()) index_slot(slot);
  }
}

void Table::index_slot(size_t slot) const {
  const uint64_t hash = hash_of(slots[slot]);
  auto probe = static_cast<size_t>(hash & index_mask_);
  while (index_[probe] != 0) probe = (probe + 1) & index_mask_;
  index_[probe] = tag_of(hash, index_mask_) | static_cast<uint32_t>(slot + 1);
}

}  // namespace vuvodez::detail
