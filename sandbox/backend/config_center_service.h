// The configuration centre. It starts with no namespace, and serves every product alike, unless a product has
// records of its own.
#pragma once

#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ConfigCenterService final : public BackendService {
 public:
  static constexpr std::string_view kRoute = "/client/api.config.query";

  using BackendService::BackendService;
  void install() override;

  // Gives the namespace this configuration, its hash and the next version. The record comes back live, for a
  // test to change its `version` or mark it as `test`.
  Value publish(std::string_view name, const Value& config);
  // The same for one product code (apart from case); that product's queries see it in place of the common
  // one.
  Value publish_for(std::string_view product_code, std::string_view name, const Value& config);

 private:
  Response query(const Request& request) const;

  static Value record_of(std::string_view name, const Value& config, const Value& earlier);

  Value records_ = map();
  Value product_records_ = map();
};

}  // namespace vuvodez::sandbox
