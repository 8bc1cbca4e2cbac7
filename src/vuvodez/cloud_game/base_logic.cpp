#include "vuvodez/cloud_game/base_logic.h"

namespace vuvodez {

// TODO(cloud_game): install the hooks.
void inject_methods(Sdk& sdk, const std::vector<InjectMethod>& hook_config) {}

}  // namespace vuvodez
