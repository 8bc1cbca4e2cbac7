// The HTTP DNS service: "/d?dn=<domain>" answers the domain's addresses, joined with ";".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class DnsService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // By domain. Any other is 127.0.0.1.
  std::map<std::string, std::vector<std::string>> addresses;
};

}  // namespace vuvodez::sandbox
