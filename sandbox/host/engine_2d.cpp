/*
 * Registers the engine's functions once a test calls `start`. The debug figures are read at each
 * call, while version and memory stay as given to `start`.
 */
#include "sandbox/host/engine_2d.h"

#include "vuvodez/core/host_names.h"

namespace vuvodez::sandbox {

void Engine2d::start(std::string version, std::optional<double> used_memory) {
  host_.sync_function(host_names::kEngineDebugInfo, [this] { return debug_info_; });
  host_.sync_function(host_names::kEngineVersion, [version] { return version; });
  if (used_memory)
    host_.sync_function(host_names::kEngineUsedMemory, [memory = *used_memory] { return memory; });
}

}  // namespace vuvodez::sandbox
