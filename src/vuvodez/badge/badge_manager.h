// `vuvodez_badge_manager`: the badges (red dots) of the maker's services, kept fresh and handed to the native
// side whenever they change.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// `vuvodez_badge_anns`: the announcement badges, which are computed on the device.
namespace badge_anns {
inline constexpr std::string_view APP_ANNOUNCEMENT = "platform/announcement";
inline constexpr std::string_view TYPE_LOGIN = "login";
inline constexpr std::string_view TYPE_GAMEBOX = "login";
}  // namespace badge_anns

// TODO(badge): the badge service; until it is built no tree is fetched and no badge reaches the native side.
class BadgeManager final : public Module {
 public:
  using Module::Module;

  // Starts the polling; later calls do nothing.
  void init() {}
  // (queries [{app_id, tree_id, ann_type}], cb): cb(true, trees) or cb(false, code, message); cb may be
  // absent.
  void batch_get_tree(const Value& queries, Callback cb = {}) { cb(false, -1, "no badge service"); }
};

}  // namespace vuvodez
