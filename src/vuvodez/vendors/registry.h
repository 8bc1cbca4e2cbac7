// `vuvodez_vendors`: turns a vendor key into its adapter, and initialises the configured vendors.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class VendorRegistry final : public Module {
 public:
  using Module::Module;

  // Whether `VENDORS_NAME` lists the key.
  static bool knows(std::string_view key);
  static bool is_umbrella(std::string_view key);
  // The key of a vendor login result: its `with`, unless that is absent or an umbrella; else its `platform`.
  static Value get_vendor_name(const Value& outsource);

  // The adapter of the key, or the proxy in its place, loaded at first use. Null for an unknown key.
  Vendor* get(std::string_view key);
  // The same without loading: null unless `get` has given it before or it was put there.
  Vendor* has_vendor(std::string_view key) const;
  // Serves the key with this adapter from now on. The caller keeps it alive.
  void put(std::string_view key, Vendor& vendor);
  // `VENDORS`: every key that is served so far.
  const VendorList& loaded() const { return loaded_; }

  // The keys of the packaged SDKs that declare the ability.
  std::vector<std::string> get_native_vendors(Ability ability);
  // The same, then "APPLE" on iOS and "MIVO" for accounts.
  std::vector<std::string> get_vendors(Ability ability);

  // Puts the umbrella's proxies in place of the configured adapters that it serves.
  void inject_umbrella(std::string_view umbrella_key, const Value& vendors);

  // Initialises the vendors (key to parameters) one after another, each successfully at most once; the first
  // failure ends the walk. cb(true) or cb(false, code, msg). The members of `listeners` get the vendor key
  // first. Only the first call injects umbrellas.
  void init(const Value& vendors, const Value& listeners, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  struct Walk;
  void init_from(const std::shared_ptr<const Walk>& walk, size_t position);

  VendorList loaded_;
  std::set<std::string, std::less<>> initialised_;
  bool injected_ = false;
};

}  // namespace vuvodez
