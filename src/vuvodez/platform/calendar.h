// The host's calendar, without any check: games use CalendarEvents. Android answers cb(true, data) or
// cb(false, code, message); the other systems have no calendar, and answer that they do not support one at
// the next tick.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Calendar final : public Module {
 public:
  using Module::Module;

  void add_event(const Value& params, Callback cb);
  void delete_event(const Value& params, Callback cb);
  void update_event(const Value& params, Callback cb);
  void query_event(const Value& params, Callback cb);
  void query_event_id(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void send(std::string_view command, const Value& params, Callback cb);
};

}  // namespace vuvodez
