#include "vuvodez/account/history/account_history.h"

#include <optional>
#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {

AccountHistory::AccountHistory(Sdk& sdk, std::string store_key)
    : Module(sdk), store_(sdk, std::move(store_key), {.is_json = true, .permanent = false}) {}

const Value& AccountHistory::entries() {
  if (is_read_) return entries_;
  const std::optional<Value> stored = store_.load();
  if (!stored) {
    if (entries_.is_nil()) entries_ = map();
    return entries_;
  }
  const Value held = std::exchange(entries_, map());
  for (const Value::Entry& entry : stored->entries()) {
    if (entry.value.is_table()) entries_.put(entry.key, entry.value);
  }
  is_read_ = true;
  if (held.empty() && removed_.empty()) return entries_;
  // An entry removed and then made again meanwhile starts afresh, as it did in memory.
  for (const std::string& key : removed_) entries_.erase(key);
  removed_.clear();
  for (const Value::Entry& entry : held.entries()) {
    const Value kept = entries_.get(entry.key);
    entries_.put(entry.key, kept.is_table() ? joined(kept, entry.value) : entry.value);
  }
  store_.set(entries_);
  return entries_;
}

void AccountHistory::put(const std::string& key, const Value& entry) {
  entries().set(key, entry);
  if (!is_read_ && entry.is_nil()) removed_.insert(key);
}

void AccountHistory::store(const std::string& key, const Value& entry) {
  put(key, entry);
  if (is_read_) store_.set(entries_);
}

void AccountHistory::remove(const Value& key) {
  if (key.has_text()) store(key.text(), {});
}

Value AccountHistory::get_list() {
  Value listed = list();
  for (const Value& entry : entries().items()) listed.push(entry);
  return listed;
}

void AccountHistory::describe(Exports& exports) {
  exports.function("init", &AccountHistory::init);
  exports.function("update", &AccountHistory::update);
  exports.function("delete", &AccountHistory::remove);
  exports.function("get_list", &AccountHistory::get_list);
}

}  // namespace vuvodez
