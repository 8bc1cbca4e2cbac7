// A 2D engine that the game may run on: its debug figures, its version and its extension package's used
// memory. Absent until a test starts it, as on a game that runs on another engine.
#pragma once

#include <optional>
#include <string>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class Engine2d final : public HostService {
 public:
  using HostService::HostService;
  void install() override {}

  // From now on the engine answers; without `used_memory` its extension package lacks the function.
  void start(std::string version, std::optional<double> used_memory = std::nullopt);
  // What the next debug read gives; nil gives nothing.
  void set_debug_info(Value info) { debug_info_ = std::move(info); }

 private:
  Value debug_info_;
};

}  // namespace vuvodez::sandbox
