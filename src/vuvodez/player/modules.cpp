/*
 * Enters four player services in the catalog under dotted names such as "player.player_info" and
 * gives each its bare name as an alias, so the two lists must be kept in step when a service is
 * added.
 */
#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/player/player_info.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"
#include "vuvodez/player/player_log.h"

namespace vuvodez {

void list_player_modules(Catalog& catalog) {
  catalog.add<PlayerInfo>("player.player_info");
  catalog.add<PlayerInfoCache>("player.player_info_cache");
  catalog.add<PlayerInfoScene>("player.player_info_scene");
  catalog.add<PlayerLogUtil>("player.player_log_util");
  catalog.alias("player_info", "player.player_info");
  catalog.alias("player_info_cache", "player.player_info_cache");
  catalog.alias("player_info_scene", "player.player_info_scene");
  catalog.alias("player_log_util", "player.player_log_util");
}

}  // namespace vuvodez
