// The labels that say where the package's data comes from, and the ingester token that travels among them.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Labeler final : public Module {
 public:
  using Module::Module;

  // Reads the device labels once and starts the token refresh, whose first request leaves at once.
  void init();

  // The whole resource table, token included; a fresh map each call.
  Value get_resource() const;
  // The per-record attributes: a fresh map each call.
  Value get_attributes() const;
  // Empty while no token has been granted.
  std::string token() const { return token_; }

  void describe(Exports& exports) override;

 private:
  void loop_refresh_token();
  void request_token();

  Value labels_ = map();
  std::string token_;
  bool is_inited_ = false;
};

}  // namespace vuvodez
