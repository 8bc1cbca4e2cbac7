// The home-market channel's product list from the gateway, fetched after a game-server login and retried
// every 5 s while a session lasts. Once fetched it stays for the life of the process.
#pragma once

#include <string>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/vendors/pay/product_catalog.h"

namespace vuvodez {

class ChannelProducts {
 public:
  // The channel names the list at the gateway and in "purchase_inited".
  ChannelProducts(Sdk& sdk, std::string channel) : sdk_(sdk), catalog_(sdk, std::move(channel)) {}

  bool is_ready() const { return catalog_.is_known(); }
  // By product id; the map itself.
  const Value& products() const { return catalog_.products(); }
  // An Error for an id that is not sold.
  Value require_product(const Value& product_id) const { return catalog_.require_product(product_id); }
  int request_times() const { return request_times_; }

  // Counts the attempts from 0 again and checks, unless the list is known. An earlier run of retries ends.
  void start();
  // One request. The statistic "products_check" tells the success, and the 50th failure.
  void check();

 private:
  Sdk& sdk_;
  ProductCatalog catalog_;
  int request_times_ = 0;
  Generation retries_;
};

}  // namespace vuvodez
