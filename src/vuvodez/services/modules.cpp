#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/services/community_page.h"

namespace vuvodez {

void list_services_modules(Catalog& catalog) {
  catalog.add<CommunityPage>("vuvodez_community");

  // TODO(services): the launcher and its announcements; only the start-up step exists.
  const auto start_only = [](Sdk&, Exports& exports) { exports.function("init", [] {}); };
  catalog.add("vuvodez_launcher", start_only);
}

}  // namespace vuvodez
