/*
 * Builds a proxy's identity from its adapter and exports both: the type name comes from the vendor
 * key, while abilities are answered by the adapter.
 */
#include "vuvodez/vendors/vendor_proxy.h"

#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

// Takes the first set by value, so adding to it leaves the adapter's own set unchanged.
VendorOps joined(VendorOps operations, VendorOps more) {
  operations.add(more);
  return operations;
}

}  // namespace

// The base is initialised before the members, so the name is read for the type name before it is
// moved from. The adapter is held by reference and must outlive the proxy.
VendorProxy::VendorProxy(std::string vendor_name, Vendor& adapter, VendorOps own, std::string_view suffix)
    : Vendor(adapter.sdk(), vendor_name + std::string(suffix), joined(adapter.operations(), own),
             adapter.ability()),
      vendor_name_(std::move(vendor_name)),
      adapter_(adapter) {}

bool VendorProxy::supports(Ability ability) const { return adapter_.supports(ability); }

void VendorProxy::describe(Exports& exports) {
  exports.include(adapter_);
  Vendor::describe(exports);
  exports.constant("vendor_name", vendor_name_);
  exports.variable("proxy_login_type",
                   [this] { return proxy_login_type.empty() ? Value() : Value(proxy_login_type); });
}

}  // namespace vuvodez
