// What the gateway tells of the world: its servers, the player's location and the time.
#pragma once

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class DirectoryService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The server records, live. At first they are "s1" (tagged "live") and "s2" (tagged "test", and without an
  // address). The first is the recommended one.
  const Value& servers() const { return servers_; }

 private:
  Response alive_servers(const Value& tags, const Value& server_ids) const;

  Value servers_ = list();
};

}  // namespace vuvodez::sandbox
