// `nemor.nemor_config`: the package's settings for the anonymous login, read once. Each is nil when absent.
#pragma once

#include "vuvodez/core/module.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class NemorConfig final : public Module {
 public:
  using Module::Module;

  Value get_nemor_h5_api_host() { return config()["h5_url_base"]; }
  Value get_nemor_secret() { return config()["secret"]; }
  Value get_nemor_auto_login() { return config()["auto_login"]; }

  void describe(Exports& exports) override;

 private:
  const Value& config();

  Value config_;
};

}  // namespace vuvodez
