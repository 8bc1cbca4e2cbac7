// `vuvodez_chat_server`: where the chat server of the product is.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(chat): the host of the chat configuration, else the one built from the product, the region and the
// domain; until then there is no chat server.
class ChatServer final : public Module {
 public:
  using Module::Module;

  // The host name, or nil.
  Value get_server_addr() { return {}; }
};

}  // namespace vuvodez
