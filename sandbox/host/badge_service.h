// The native side of red dots: what the SDK sends it as the badge configuration, and the consumes that its
// UI reports back. iOS takes the configuration through a function, Android through an invoke; Windows has
// neither.
#pragma once

#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class BadgeService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // Every configuration so far, decoded.
  const std::vector<Value>& configurations() const { return configurations_; }
  // Reports that the player has seen a node, as the game box does; any text may be given as it stands.
  void report_consume(std::string_view app_id, std::string_view tree_id, std::string_view node_id);
  void report_raw(const Value& call_id, std::string_view text);

 private:
  std::vector<Value> configurations_;
};

}  // namespace vuvodez::sandbox
