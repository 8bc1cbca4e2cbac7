#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

void list_chat_modules(Catalog& catalog) {
  // TODO(chat): role chat, account chat and the word filter; only the start-up step exists.
  const auto start_only = [](Sdk&, Exports& exports) { exports.function("init", [] {}); };
  catalog.add("chat.vuvodez_chat", start_only);
  catalog.add("chat.vuvodez_chat_account", start_only);
  catalog.add("block.vuvodez_block", start_only);
}

}  // namespace vuvodez
