#include "vuvodez/chat/account_chat.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(chat): account chat over the role's connection; until it is built it never logs in.
void AccountChat::init(const Value& handlers) {}
void AccountChat::open(const Value& flag) {}

void AccountChat::describe(Exports& exports) {
  exports.function("init", [] {});
}

}  // namespace vuvodez
