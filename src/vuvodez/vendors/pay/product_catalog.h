// The products that a payment vendor sells. Once known they stay so for the life of the process.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class ProductCatalog {
 public:
  // The vendor key is also the gateway's name of the channel.
  ProductCatalog(Sdk& sdk, std::string vendor_key) : sdk_(sdk), vendor_key_(std::move(vendor_key)) {}

  const std::string& vendor_key() const { return vendor_key_; }
  bool is_known() const { return is_known_; }
  // By product id.
  const Value& products() const { return products_; }
  // An Error for an id that is not sold.
  Value require_product(const Value& product_id) const;

  // Asks the gateway for the channel's list, unless the products are known. A failure is only logged.
  void fetch(std::function<void(const Value& products)> on_fetched);
  // Keeps the list and publishes "purchase_inited", whose subscribers may pay at once.
  void adopt(const Value& products);
  // For a vendor that sells from somebody else's list.
  void mark_known() { is_known_ = true; }

 private:
  Sdk& sdk_;
  std::string vendor_key_;
  Value products_ = map();
  bool is_known_ = false;
};

}  // namespace vuvodez
