#include "vuvodez/vendors/pay/product_catalog.h"

#include "vuvodez/core/error.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_vendor#products";

}  // namespace

Value ProductCatalog::require_product(const Value& product_id) const {
  Value product = products_.get(product_id);
  if (!product.truthy()) fail(concat("product_id ", product_id, " not found"));
  return product;
}

void ProductCatalog::fetch(std::function<void(const Value&)> on_fetched) {
  if (is_known_) return;
  sdk_.use<Gateway>().product_infos_base(
      vendor_key_, [this, on_fetched = std::move(on_fetched)](bool ok, const Value& result) {
        if (!ok)
          return sdk_.use<Log>().error(kTag, "no product list for ", vendor_key_, ", status: ", result);
        if (!is_known_) on_fetched(result);
      });
}

void ProductCatalog::adopt(const Value& products) {
  products_ = products;
  is_known_ = true;
  sdk_.use<Topics>().publish(topic::purchase::INITED, vendor_key_);
}

}  // namespace vuvodez
