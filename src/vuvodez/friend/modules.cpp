#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_friend_modules(Catalog& catalog) {
  // TODO(friend): friends and favour; only the start-up step exists.
  const auto start_only = [](Sdk&, Exports& exports) { exports.function("init", [] {}); };
  catalog.add("friend.vuvodez_friend", start_only);
  catalog.add("friend.vuvodez_favor", start_only);
}

}  // namespace vuvodez
