// `vuvodez_launcher`: server lists and announcements of the launcher service.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

// TODO(services): the launcher service; until it is built no ticket or detail is had.
class Launcher final : public Module {
 public:
  using Module::Module;

  // cb(true, hash, time) or cb(false, code, message).
  void server_list_ticket(const Value& tags, Callback cb) { cb(false, -1, "get failed"); }
  // cb(true, body text) or cb(false, HTTP status).
  void server_list_detail(const Value& ticket, Callback cb) { cb(false, -1); }
  // cb(true, body text, ticket, hash) or cb(false, code, message).
  void ticket_detail(const Value& type, const Value& tags, const Value& server, Callback cb,
                     const Value& ext = {}) {
    cb(false, -1, "get failed");
  }
};

}  // namespace vuvodez
