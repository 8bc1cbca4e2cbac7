#include "vuvodez/friend/id_set.h"

#include <bit>
#include <cstring>
#include <utility>

namespace vuvodez {
namespace {

constexpr size_t kFirstCapacity = 16;

// Ids are short: a plain loop beats a call to memcmp.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size(); ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace

// From the length and the first and last eight bytes: ids are short, and a key that collides is still told
// apart by its text.
uint64_t IdSet::hash_of(std::string_view key) {
  constexpr uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
  constexpr int kTailTurn = 29;
  uint64_t head = 0, tail = 0;
  if (key.size() >= sizeof(uint64_t)) {
    std::memcpy(&head, key.data(), sizeof head);
    std::memcpy(&tail, key.data() + key.size() - sizeof tail, sizeof tail);
  } else {
    for (size_t at = 0; at < key.size(); ++at)
      head |= static_cast<uint64_t>(static_cast<uint8_t>(key[at])) << (8 * at);
  }
  // The finaliser spreads every bit of the three over the whole result.
  uint64_t hash = head ^ std::rotl(tail, kTailTurn) ^ key.size();
  hash = (hash ^ (hash >> 30)) * kMixA;
  return hash ^ (hash >> 31);
}

size_t IdSet::find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  const uint64_t hash = hash_of(key);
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
  const uint64_t hash = hash_of(key);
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
