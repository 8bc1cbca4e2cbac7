#include "vuvodez/push/notification_ids.h"

#include <algorithm>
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

Value NotificationIds::entries() {
  const Value stored = store_.get();
  return stored.is_map() ? shallow_copy(stored) : map();
}

void NotificationIds::add(std::string_view id, double due, size_t capacity) {
  if (capacity == 0) return;
  const Value record = entries();
  if (record.size() >= capacity) record.put(first_due(record), {});
  record.set(id, map({{"expired", due}}));
  store_.set(record);
}

void NotificationIds::remove(std::string_view id) {
  const Value record = entries();
  if (!record.has(id)) return;
  record.erase(id);
  store_.set(record);
}

void NotificationIds::remove_due_before(double now) {
  if (store_.get().is_nil()) return;
  const Value pending = map();
  for (const Value::Entry& entry : entries().entries()) {
    if (due_of(entry) >= now) pending.put(entry.key, entry.value);
  }
  store_.set(pending);
}

}  // namespace vuvodez
