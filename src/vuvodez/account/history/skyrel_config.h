// `skyrel_v2.skyrel_v2_config`: the package's settings for the account service's own login, read once, and
// what that service's pages are given.
#pragma once

#include <string>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class SkyrelConfig final : public Module {
 public:
  using Module::Module;

  // "" when it is not configured.
  std::string get_skyrel_brand();

  // Each is nil when it is not configured.
  Value get_skyrel_api_host() { return config()["api_url_base"]; }
  Value get_skyrel_h5_api_host() { return config()["h5_url_base"]; }
  Value get_config_center_base_url() { return config()["config_center_base_url"]; }

  // Adds those of `pkg_info`, `skyrelToken`, `accountId`, `qk_token` and `vuvodez_ver` that the record lacks.
  void fill_start_up_data(const Value& startup_data);

  // The host suffixes whose pages may call the SDK: the configuration centre's, then the pages' own host.
  std::vector<std::string> get_white_hosts();

  void describe(Exports& exports) override;

 private:
  const Value& config();

  Value config_;
};

}  // namespace vuvodez
