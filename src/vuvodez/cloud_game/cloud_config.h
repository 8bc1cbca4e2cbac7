// The package's cloud-play configuration.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace CLOUD_MODE {
inline constexpr std::string_view CLOUD = "cloud";
inline constexpr std::string_view MOBILE = "mobile";
inline constexpr std::string_view UNKNOWN = "unknown";
}  // namespace CLOUD_MODE

namespace MOBILE_RUN_MODE {
inline constexpr std::string_view MODE_RUN_CONNECT_REMOTE = "run_connect_remote";
inline constexpr std::string_view MODE_RUN_WITH_LOCAL_RES = "run_with_local_resource";
inline constexpr std::string_view MODE_RUN_IN_CLOUD_SIDE = "run_in_cloud_side";
inline constexpr std::string_view MODE_NORMAL_GAME = "run_in_normal_mode";
}  // namespace MOBILE_RUN_MODE

// TODO(cloud_game): read the package's cloud meta configuration; until then no package has one.
class CloudConfig final : public Module {
 public:
  using Module::Module;

  // The mode as the package names it, or nil.
  Value get_cloud_mode() { return {}; }
  // One of CLOUD_MODE.
  std::string_view get_cloud_mode_name() { return CLOUD_MODE::UNKNOWN; }
};

}  // namespace vuvodez
