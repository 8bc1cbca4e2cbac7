// The host's calendar, with no check but of the record's shape: games use CalendarEvents. Android answers
// cb(true, data) or cb(false, code, message); the other systems have no calendar, and answer that they do not
// support one at the next tick. A record of the wrong shape fails at the next tick, since a host may refuse
// it without ever answering.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Calendar final : public Module {
 public:
  using Module::Module;

  // The messages of a record of the wrong shape.
  static constexpr std::string_view NO_EVENT = "params or event is nil";
  static constexpr std::string_view NO_NEW_CALENDAR_INFO = "new calendar info is nil";
  static constexpr std::string_view NO_EVENT_INFO = "event_info is nil";

  void add_event(const Value& params, Callback cb);
  void delete_event(const Value& params, Callback cb);
  void update_event(const Value& params, Callback cb);
  void query_event(const Value& params, Callback cb);
  void query_event_id(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  // `refusal` is the message when the record has the wrong shape, empty when it has the right one.
  void send(std::string_view command, const Value& params, std::string_view refusal, Callback cb);
};

}  // namespace vuvodez
