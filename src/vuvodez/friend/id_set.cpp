#include "vuvodez/friend/id_set.h"

#include <utility>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

constexpr size_t kFirstCapacity = 16;

}  // namespace

size_t IdSet::find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  const uint64_t hash = short_text_hash(key);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.used) return kNone;
    if (slot.hash == hash && same_text(slot.key, key)) return at;
  }
}

void IdSet::insert(std::string_view key, Value id) {
  if (const size_t held = find(key); held != kNone) {
    slots_[held].id = std::move(id);
    return;
  }
  // At most half full, so that probes stay short and an empty slot always ends them.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const uint64_t hash = short_text_hash(key);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at].used) at = (at + 1) & mask;
  slots_[at] = {hash, std::string(key), std::move(id), true};
  ++size_;
}

void IdSet::erase(std::string_view key) {
  size_t hole = find(key);
  if (hole == kNone) return;
  const size_t mask = slots_.size() - 1;
  slots_[hole] = {};
  --size_;
  // Moves later members of the probe run back, so that no lookup stops early at the hole.
  for (size_t at = (hole + 1) & mask; slots_[at].used; at = (at + 1) & mask) {
    const size_t home = slots_[at].hash & mask;
    const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (stays) continue;
    slots_[hole] = std::move(slots_[at]);
    slots_[at] = {};
    hole = at;
  }
}

void IdSet::clear() {
  slots_.clear();
  size_ = 0;
}

void IdSet::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstCapacity : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (Slot& slot : old) {
    if (!slot.used) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].used) at = (at + 1) & mask;
    slots_[at] = std::move(slot);
  }
}

}  // namespace vuvodez
