// The maker's push service: it ties messaging tokens to accounts and roles, registers the values that the
// native push SDK binds, and confirms the custom tags that are configured for the product. Every request must
// carry the tokens that it names.
#pragma once

#include <set>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PushServer final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // What a current service answers as `bind_value`; a test environment joins its own prefix to the value.
  // An older service names none.
  bool names_bind_value = true;
  std::string bind_prefix;
  // "type:tag" by product.
  std::set<std::string> custom_tags = {"guild:dragons"};

 private:
  Response bind(const Request& request);
  Response collect(const Request& request);
  Response check_tags(const Request& request);
  bool has_account(const Request& request);
  bool has_role(const Request& request);
};

}  // namespace vuvodez::sandbox
