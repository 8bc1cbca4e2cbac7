// `vuvodez_free_flow`: the carrier-neutral face of the free-data package: the settings from the cloud static
// configuration, and the flows that receive the package and ask for its state.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(cloud_game): the receive and state flows; until they stand only the settings are kept.
class VuvodezFreeFlow final : public Module {
 public:
  using Module::Module;

  // An absent secret leaves the stored one. Never logged.
  void set_mobile_auth_secret(const Value& secret) {
    if (!secret.is_nil()) mobile_auth_ = secret;
  }
  void set_kes_free_flow_config(const Value& product_id, const Value& xgip_app_id,
                                const Value& data_pkg_name) {
    product_id_ = product_id;
    xgip_app_id_ = xgip_app_id;
    data_pkg_name_ = data_pkg_name;
  }

 private:
  Value mobile_auth_;
  Value product_id_;
  Value xgip_app_id_;
  Value data_pkg_name_;
};

}  // namespace vuvodez
