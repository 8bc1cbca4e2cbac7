#include "vuvodez/push/notification_ids.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vuvodez/core/tables.h"

namespace vuvodez {
namespace {

double due_of(const Value::Entry& entry) { return entry.value["expired"].number_or(0); }

Value first_due(const Value& record) {
  const std::vector<Value::Entry> entries = record.sorted_entries();
  const auto sooner = [](const Value::Entry& a, const Value::Entry& b) { return due_of(a) < due_of(b); };
  return std::min_element(entries.begin(), entries.end(), sooner)->key;
}

}  // namespace

NotificationIds::NotificationIds(Sdk& sdk)
    : store_(sdk, "LOCAL_PUSH_NOTIFYIDS", {.is_json = true, .permanent = false}) {}

std::optional<Value> NotificationIds::read() {
  const std::optional<Value> stored = store_.load();
  if (!stored) return std::nullopt;
  Value record = stored->is_map() ? shallow_copy(*stored) : map();
  if (held_.empty() && dropped_.empty()) return record;
  for (const std::string& id : std::exchange(dropped_, {})) record.erase(id);
  for (const Value::Entry& entry : std::exchange(held_, map()).entries()) record.put(entry.key, entry.value);
  store_.set(record);
  return record;
}

Value NotificationIds::entries() { return read().value_or(shallow_copy(held_)); }

void NotificationIds::add(std::string_view id, double due, size_t capacity) {
  if (capacity == 0) return;
  const std::optional<Value> stored = read();
  const Value record = stored.value_or(held_);
  if (record.size() >= capacity) record.put(first_due(record), {});
  record.set(id, map({{"expired", due}}));
  if (stored) return store_.set(record);
  if (const auto found = dropped_.find(id); found != dropped_.end()) dropped_.erase(found);
}

void NotificationIds::remove(std::string_view id) {
  const std::optional<Value> stored = read();
  if (!stored) {
    held_.erase(id);
    dropped_.emplace(id);
    return;
  }
  if (!stored->has(id)) return;
  stored->erase(id);
  store_.set(*stored);
}

void NotificationIds::remove_due_before(double now) {
  const std::optional<Value> loaded = store_.load();
  if (!loaded || (loaded->is_nil() && held_.empty())) return;
  const std::optional<Value> stored = read();
  if (!stored) return;
  const Value pending = map();
  for (const Value::Entry& entry : stored->entries()) {
    if (due_of(entry) >= now) pending.put(entry.key, entry.value);
  }
  store_.set(pending);
}

// Ids that the store holds but could not name are left for a later run to cancel.
void NotificationIds::clear() {
  held_ = map();
  if (read()) store_.set(map());
}

}  // namespace vuvodez
