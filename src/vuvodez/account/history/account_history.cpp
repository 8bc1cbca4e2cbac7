#include "vuvodez/account/history/account_history.h"

#include <optional>

#include "vuvodez/core/exports.h"

namespace vuvodez {

AccountHistory::AccountHistory(Sdk& sdk, std::string store_key)
    : Module(sdk), store_(sdk, std::move(store_key), {.is_json = true, .permanent = false}) {}

const Value& AccountHistory::entries() {
  if (held_.is_read()) return entries_;
  const std::optional<Value> stored = store_.load();
  if (!stored) {
    if (entries_.is_nil()) entries_ = map();
    return entries_;
  }
  entries_ = map();
  for (const Value::Entry& entry : stored->entries()) {
    if (entry.value.is_table()) entries_.put(entry.key, entry.value);
  }
  // An entry removed and then made again meanwhile starts afresh, as it did in memory.
  const bool was_held = held_.join([this](const std::string& key) { entries_.erase(key); },
                                   [this](const std::string& key, const Value& made) {
                                     const Value kept = entries_.get(key);
                                     entries_.put(key, kept.is_table() ? joined(kept, made) : made);
                                   });
  if (was_held) store_.set(entries_);
  return entries_;
}

void AccountHistory::put(const std::string& key, const Value& entry) {
  entries().set(key, entry);
  held_.put(key, entry);
}

void AccountHistory::store(const std::string& key, const Value& entry) {
  put(key, entry);
  if (held_.is_read()) store_.set(entries_);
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
