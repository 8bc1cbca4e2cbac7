#include "vuvodez/runtime/value_stores.h"

#include "vuvodez/core/json.h"
#include "vuvodez/platform/key_store.h"

namespace vuvodez {

LazyKeyStore::LazyKeyStore(Sdk& sdk, std::string key, LazyKeyStoreOptions options)
    : sdk_(sdk), key_(std::move(key)), options_(options) {}

Value LazyKeyStore::get() {
  if (value_.truthy()) return value_;
  const Value stored = store().get(key_);
  value_ = options_.is_json ? json::decode(stored.text()) : stored;
  return value_;
}

void LazyKeyStore::set(Value value) {
  value_ = std::move(value);
  if (options_.auto_save) save();
}

void LazyKeyStore::save() {
  if (value_.is_nil()) return store().remove(key_);
  const Value stored = options_.is_json ? Value(json::encode(value_)) : value_;
  if (!stored.is_nil()) store().set(key_, stored);
}

void LazyKeyStore::remove() {
  value_ = {};
  store().remove(key_);
}

Value LazyKeyStore::to_value() {
  return map({{"get", Callback([this] { return get(); })},
              {"set", Callback([this](const Value& value) { set(value); })},
              {"save", Callback([this] { save(); })},
              {"delete", Callback([this] { remove(); })}});
}

KeyValueStore& LazyKeyStore::store() const {
  return options_.permanent ? sdk_.use<KeyStore>() : unrecoverable_key_store(sdk_);
}

SPKeyStore::SPKeyStore(Sdk& sdk, std::string name, std::string key)
    : sdk_(sdk), name_(std::move(name)), key_(std::move(key)) {}

Value SPKeyStore::get() const { return sdk_.use<SPRawKeyStore>().get(name_, key_); }

bool SPKeyStore::set(const Value& value, bool async_apply) const {
  return sdk_.use<SPRawKeyStore>().set(name_, key_, value, async_apply);
}

void SPKeyStore::remove() const { sdk_.use<SPRawKeyStore>().remove(name_, key_); }

bool SPKeyStore::is_empty() const {
  const Value value = get();
  return value.is_nil() || value == "";
}

}  // namespace vuvodez
