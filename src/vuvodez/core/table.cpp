#include "vuvodez/core/table.h"

#include <bit>
#include <functional>

namespace vuvodez::detail {
namespace {

constexpr size_t kLargestFlatMap = 16;

size_t hash_of(std::string_view key) { return std::hash<std::string_view>()(key); }

size_t hash_of(const Value& key) {
  if (key.is_text()) return hash_of(key.view());
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15;
  return static_cast<size_t>((static_cast<uint64_t>(key.integer_or(0)) * kSpread) >> 32);
}

}  // namespace

template <class Key>
size_t Table::probe_index(const Key& key) const {
  for (size_t probe = hash_of(key) & index_mask_; index_[probe] != 0; probe = (probe + 1) & index_mask_) {
    if (matches(slots[index_[probe] - 1], key)) return index_[probe] - 1;
  }
  return kMissing;
}

size_t Table::probe(std::string_view key) const { return probe_index(key); }
size_t Table::probe(const Value& key) const { return probe_index(key); }

size_t Table::find(const Value& key) const {
  if (key.is_text()) return search(key.view());
  return key.is_nil() ? kMissing : search(key);
}

void Table::insert(Value key, Value value) {
  if (value.is_nil()) return;
  if (erased > size()) close_gaps();
  slots.push_back(std::move(key));
  slots.push_back(std::move(value));
  if (slots.size() / 2 <= kLargestFlatMap) return;
  if (slots.size() > index_mask_) {
    rebuild_index();
  } else {
    index_slot(slots.size() - 2);
  }
}

void Table::turn_into_map() {
  std::vector<Value> items = std::exchange(slots, {});
  is_list = false;
  for (size_t i = 0; i < items.size(); ++i) insert(i + 1, std::move(items[i]));
}

void Table::clear() {
  const std::vector<Value> dropped = std::exchange(slots, {});
  erased = 0;
  rebuild_index();
}

void Table::close_gaps() {
  std::erase_if(slots, [](const Value& slot) { return slot.is_nil(); });
  erased = 0;
  rebuild_index();
}

void Table::rebuild_index() {
  index_.reset();
  index_mask_ = 0;
  if (slots.size() / 2 <= kLargestFlatMap) return;
  index_mask_ = static_cast<uint32_t>(std::bit_ceil(slots.size() + 1) - 1);
  index_ = std::make_unique<uint32_t[]>(size_t{index_mask_} + 1);
  for (size_t slot = 0; slot < slots.size(); slot += 2) {
    if (!slots[slot].is_nil()) index_slot(slot);
  }
}

void Table::index_slot(size_t slot) {
  size_t probe = hash_of(slots[slot]) & index_mask_;
  while (index_[probe] != 0) probe = (probe + 1) & index_mask_;
  index_[probe] = static_cast<uint32_t>(slot + 1);
}

}  // namespace vuvodez::detail
