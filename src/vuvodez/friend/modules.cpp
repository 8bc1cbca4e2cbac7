#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/friend/favor.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/friend/friend_jf.h"
#include "vuvodez/friend/friends.h"
#include "vuvodez/player/player_log.h"

namespace vuvodez {

void list_friend_modules(Catalog& catalog) {
  catalog.add<Friends>("friend.vuvodez_friend");
  catalog.add<FriendCache>("friend.vuvodez_friend_cache");
  catalog.add<Favor>("friend.vuvodez_favor");
  catalog.add<FriendJf>("friend.vuvodez_friend_jf");
  catalog.add<FriendLogUtil>("friend.vuvodez_friend_log_util");
  catalog.add("friend.vuvodez_friend_code", [](Sdk&, Exports& exports) {
    exports.constant("frenquency_limit_code", frenquency_limit_code);
  });
  // Extension tables are merged into the gateway alone, so this one adds nothing.
  catalog.add("friend.friend_ex", [](Sdk&, Exports&) {});
  catalog.add("friend.cache_adapter", [](Sdk&, Exports& exports) {
    exports.function("player_to_cache_entity", &player_to_cache_entity);
    exports.function("cache_entity_to_player", &cache_entity_to_player);
  });
  for (const char* name : {"vuvodez_friend", "vuvodez_friend_cache", "vuvodez_favor", "vuvodez_friend_jf",
                           "vuvodez_friend_log_util", "vuvodez_friend_code", "friend_ex", "cache_adapter"}) {
    catalog.alias(name, std::string("friend.") + name);
  }
}

}  // namespace vuvodez
