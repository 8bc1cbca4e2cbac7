#include "vuvodez/vendors/registry.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/adapters.h"
#include "vuvodez/vendors/vendor_keys.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vendors";

constexpr std::array<std::string_view, 5> kListenerNames{"auth_listener", "pay_listener", "switch_listener",
                                                         "logout_listener", "exit_listener"};

const VendorKey* find_key(std::string_view key) {
  for (const VendorKey& entry : kVendorKeys) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

Vendor* load_adapter(Sdk& sdk, std::string_view module_path) {
  const std::string module = replace_all(module_path, "/", ".");
  for (const AdapterEntry& adapter : list_adapters()) {
    if (adapter.module == module) return &adapter.load(sdk);
  }
  return nullptr;
}

VendorOptions options_for(const Value& key, const Value& parameters, const Value& listeners) {
  Value record = map();
  for (std::string_view name : kListenerNames) {
    record.set(name, Callback([listeners, name, key](Args report) {
                 Values keyed{key};
                 keyed.append(report);
                 listeners[name].callback().apply(keyed);
               }));
  }
  record.update(parameters);
  return VendorOptions(record);
}

Ability required_ability(const Value& name) {
  const std::optional<Ability> ability = ability_named(name);
  if (!ability) fail(concat(name, " not found"));
  return *ability;
}

Value exported(Vendor* vendor) { return vendor ? vendor->to_value() : Value(); }

}  // namespace

struct VendorRegistry::Walk {
  std::vector<Value::Entry> vendors;
  Value listeners;
  Callback cb;
};

bool VendorRegistry::knows(std::string_view key) { return find_key(key) != nullptr; }

bool VendorRegistry::is_umbrella(std::string_view key) { return key == kUmbrellaKey; }

Value VendorRegistry::get_vendor_name(const Value& outsource) {
  const Value with = outsource["with"];
  return with.truthy() && !is_umbrella(with.text()) ? with : outsource["platform"];
}

Vendor* VendorRegistry::get(std::string_view key) {
  if (Vendor* cached = has_vendor(key)) return cached;
  const VendorKey* entry = find_key(key);
  Vendor* vendor = entry ? load_adapter(sdk(), entry->module) : nullptr;
  if (vendor) put(key, *vendor);
  return vendor;
}

Vendor* VendorRegistry::has_vendor(std::string_view key) const {
  for (const auto& [loaded_key, vendor] : loaded_) {
    if (loaded_key == key) return vendor;
  }
  return nullptr;
}

void VendorRegistry::put(std::string_view key, Vendor& vendor) {
  const auto slot =
      std::find_if(loaded_.begin(), loaded_.end(), [key](const auto& entry) { return entry.first == key; });
  if (slot == loaded_.end()) {
    loaded_.emplace_back(key, &vendor);
  } else {
    slot->second = &vendor;
  }
}

std::vector<std::string> VendorRegistry::get_native_vendors(Ability ability) {
  return texts_of(use<Zuvoze>().get_sdk(name_of(ability))["sdks"]);
}

std::vector<std::string> VendorRegistry::get_vendors(Ability ability) {
  std::vector<std::string> keys = get_native_vendors(ability);
  if (use<Config>().get_config("os") == name_of(Os::kIos)) keys.emplace_back("APPLE");
  if (ability == Ability::kAccount) keys.emplace_back("MIVO");
  return keys;
}

void VendorRegistry::inject_umbrella(std::string_view umbrella_key, const Value& vendors) {
  Vendor* umbrella = get(umbrella_key);
  if (!umbrella) return use<Log>().warn(kTag, "no umbrella vendor ", umbrella_key);
  for (const auto& [key, proxy] : umbrella->get_umbrella_vendors(vendors)) put(key, *proxy);
}

void VendorRegistry::init(const Value& vendors, const Value& listeners, Callback cb) {
  if (!injected_ && vendors.has(kUmbrellaKey)) inject_umbrella(kUmbrellaKey, vendors);
  injected_ = true;

  auto walk = std::make_shared<Walk>(Walk{{}, listeners, std::move(cb)});
  for (const Value::Entry& entry : vendors.entries()) walk->vendors.push_back(entry);
  init_from(walk, 0);
}

void VendorRegistry::init_from(const std::shared_ptr<const Walk>& walk, size_t position) {
  for (; position < walk->vendors.size(); ++position) {
    const Value::Entry& entry = walk->vendors[position];
    const std::string key = to_text(entry.key);
    if (initialised_.contains(key)) continue;
    Vendor* vendor = get(key);
    if (!vendor || !vendor->has(VendorOp::init)) {
      use<Log>().warn(kTag, "vendor ", key, " has no adapter with an init, skipped");
      continue;
    }
    vendor->init(options_for(key, entry.value, walk->listeners),
                 [this, walk, position, key](bool succ, const Value& code, const Value& msg) {
                   if (succ) {
                     initialised_.insert(key);
                     return init_from(walk, position + 1);
                   }
                   use<Log>().warn(kTag, "vendor ", key, " init failed, code: ", code, ", msg: ", msg);
                   walk->cb(false, code, msg);
                 });
    return;
  }
  walk->cb(true);
}

void VendorRegistry::describe(Exports& exports) {
  exports.function("get", [this](const Value& key) { return exported(get(key.text())); });
  exports.function("has_vendor", [this](const Value& key) { return exported(has_vendor(key.text())); });
  exports.function("get_vendor_name", &get_vendor_name);
  exports.function("get_native_vendors",
                   [this](const Value& ability) { return get_native_vendors(required_ability(ability)); });
  exports.function("get_vendors",
                   [this](const Value& ability) { return get_vendors(required_ability(ability)); });
  exports.function("inject_umbrella", &VendorRegistry::inject_umbrella);
  exports.function("init", &VendorRegistry::init);

  Value modules = map();
  for (const VendorKey& entry : kVendorKeys) modules.set(entry.key, entry.module);
  exports.constant("VENDORS_NAME", modules);
  exports.constant("UMBRELLA_VENDORS", map({{kUmbrellaKey, true}}));
  exports.constant("ABILITY", ability_table());
  exports.variable("VENDORS", [this] { return by_key(VendorList(loaded_)); });
}

}  // namespace vuvodez
