// The configuration centre. It starts with no namespace, and serves every product alike.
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

 private:
  Response query(const Request& request) const;

  Value records_ = map();
};

}  // namespace vuvodez::sandbox
