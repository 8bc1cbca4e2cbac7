#include "vuvodez/runtime/value_stores.h"

#include <memory>
#include <string>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#key_store";

// The object as a game sees it, held by `owner`: a raw or a shared pointer.
template <class Owner>
Value methods_of(Owner owner) {
  return map({{"get", Callback([owner] { return owner->get(); })},
              {"set", Callback([owner](const Value& value) { owner->set(value); })},
              {"save", Callback([owner] { owner->save(); })},
              {"delete", Callback([owner] { owner->remove(); })}});
}

}  // namespace

LazyKeyStore::LazyKeyStore(Sdk& sdk, std::string key, LazyKeyStoreOptions options)
    : sdk_(sdk), key_(std::move(key)), options_(options) {}

Value LazyKeyStore::get() { return load().value_or(Value()); }

std::optional<Value> LazyKeyStore::load() {
  if (value_.truthy()) return value_;
  const std::optional<Value> read = store().read(key_);
  if (!read) return std::nullopt;
  const Value& stored = *read;
  if (!options_.is_json) {
    value_ = stored;
    hold_secret();
    return value_;
  }
  std::string error;
  value_ = json::decode(stored.text(), &error);
  hold_secret();
  // A value that cannot be read counts as absent, and says so.
  if (value_.is_nil() && stored.has_text() && !error.empty()) {
    sdk_.use<Log>().warn(kTag, "the stored value of ", key_, " is corrupt: ", error);
  }
  return value_;
}

void LazyKeyStore::set(Value value) {
  value_ = std::move(value);
  hold_secret();
  if (options_.auto_save) save();
}

void LazyKeyStore::save() {
  if (value_.is_nil()) return store().remove(key_);
  const Value stored = options_.is_json ? Value(json::encode(value_)) : value_;
  const bool is_storable = options_.is_json || message_pack::encode(stored).has_value();
  if (!stored.is_nil() && is_storable) store().set(key_, stored);
}

void LazyKeyStore::remove() {
  value_ = {};
  hold_secret();
  store().remove(key_);
}

void LazyKeyStore::hold_secret() const {
  if (options_.is_secret) sdk_.use<Log>().hold_secrets(key_, value_);
}

Value LazyKeyStore::to_value() { return methods_of(this); }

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

void describe_value_stores(Sdk& sdk, Exports& facade) {
  facade.function("LazyKeyStore.New", [&sdk](std::string key, const Value& no_auto_save, const Value& is_json,
                                             const Value& permanent) {
    const auto store = std::make_shared<LazyKeyStore>(
        sdk, std::move(key),
        LazyKeyStoreOptions{.auto_save = !no_auto_save.truthy(),
                            .is_json = is_json.truthy(),
                            .permanent = permanent.is_nil() || permanent.is_true()});
    return methods_of(store);
  });
  facade.function("SPKeyStore.New", [&sdk](std::string name, std::string key) {
    const auto store = std::make_shared<SPKeyStore>(sdk, std::move(name), std::move(key));
    return map({{"get", Callback([store] { return store->get(); })},
                {"set", Callback([store](const Value& value, const Value& async_apply) {
                   return store->set(value, async_apply.truthy());
                 })},
                {"delete", Callback([store] { store->remove(); })},
                {"is_empty", Callback([store] { return store->is_empty(); })}});
  });
}

}  // namespace vuvodez
