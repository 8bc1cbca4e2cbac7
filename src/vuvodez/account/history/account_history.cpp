#include "vuvodez/account/history/account_history.h"

#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {

AccountHistory::AccountHistory(Sdk& sdk, std::string store_key)
    : Module(sdk), store_(sdk, std::move(store_key), {.is_json = true, .permanent = false}) {}

const Value& AccountHistory::entries() {
  if (!entries_.is_nil()) return entries_;
  entries_ = map();
  for (const Value::Entry& stored : store_.get().entries()) {
    if (stored.value.is_table()) entries_.put(stored.key, stored.value);
  }
  return entries_;
}

void AccountHistory::store(const std::string& key, const Value& entry) {
  entries().set(key, entry);
  store_.set(entries_);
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
