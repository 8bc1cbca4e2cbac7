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

// Sets the id's entry; a full record first loses the entry that is due soonest.
void add_to(const Value& record, std::string_view id, double due, size_t capacity) {
  if (record.size() >= capacity) record.put(first_due(record), {});
  record.set(id, map({{"expired", due}}));
}

}  // namespace

NotificationIds::NotificationIds(Sdk& sdk)
    : store_(sdk, "LOCAL_PUSH_NOTIFYIDS", {.is_json = true, .permanent = false}) {}

// The ids held join as if each had been added to the stored record or removed from it, so that the capacity
// holds for the whole.
std::optional<Value> NotificationIds::read() {
  const std::optional<Value> stored = store_.load();
  if (!stored) {
    held_.unread();
    return std::nullopt;
  }
  Value record = stored->is_map() ? shallow_copy(*stored) : map();
  const auto erase = [&record](const std::string& id) { record.erase(id); };
  const auto add = [&record](const std::string& id, const Due& due) {
    add_to(record, id, due.due, due.capacity);
  };
  if (held_.join(erase, add)) store_.set(record);
  return record;
}

Value NotificationIds::held_entries() const {
  const Value record = map();
  for (const auto& change : held_.changes()) {
    if (change.value) record.set(change.key, map({{"expired", change.value->due}}));
  }
  return record;
}

Value NotificationIds::entries() {
  const std::optional<Value> stored = read();
  return stored ? *stored : held_entries();
}

void NotificationIds::add(std::string_view id, double due, size_t capacity) {
  if (capacity == 0) return;
  if (const std::optional<Value> stored = read()) {
    add_to(*stored, id, due, capacity);
    return store_.set(*stored);
  }
  // The ids held keep within the capacity too; the one that leaves them leaves the stored ones when they
  // join.
  const Value held = held_entries();
  if (held.size() >= capacity) held_.remove(first_due(held).text());
  held_.set(std::string(id), Due{due, capacity});
}

void NotificationIds::remove(std::string_view id) {
  const std::optional<Value> stored = read();
  if (!stored) {
    held_.remove(std::string(id));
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
  if (read()) return store_.set(map());
  std::vector<std::string> added;
  for (const auto& change : held_.changes()) {
    if (change.value) added.push_back(change.key);
  }
  for (const std::string& id : added) held_.remove(id);
}

}  // namespace vuvodez
