// The gateway's side of a payment: its product lists and its orders.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Vendor;

class Orders final : public Module {
 public:
  using Module::Module;

  // For the role's server, else the login's. The plain fields of `override_fields` are laid over the request.
  // cb(true, order_id, reply) or cb(false, code, message).
  void create_order_base(const Value& type, const Value& amount, const Value& channel, const Value& outsource,
                         const Value& cb, const Value& override_fields);

  // From the channel's vendor, else from what it has cached, else from the gateway. Without a channel the
  // package's payment vendor answers. cb(true, products by id) or cb(false, code).
  void get_product_list(const Value& channel, const Callback& cb);
  // cb(true, products by id) or cb(false, status).
  void product_infos_base(const Value& channel, Callback cb);

 private:
  Value order_server();
  Value cached_products(Vendor& vendor);
};

}  // namespace vuvodez
