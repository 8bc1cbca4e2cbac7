#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/push/progress_notifications.h"
#include "vuvodez/push/push.h"
#include "vuvodez/push/push_event.h"

namespace vuvodez {

void list_push_modules(Catalog& catalog) {
  // Modules, by dotted name.
  catalog.add<Push>("push.vuvodez_push");
  catalog.add<ProgressNotifications>("push.vuvodez_push");
  catalog.add("push.vuvodez_push_event", push_event::describe);
}

}  // namespace vuvodez
