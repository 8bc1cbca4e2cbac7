#include "vuvodez/platform/calendar.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/calendar_events.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void Calendar::add_event(const Value& params, Callback cb) { send("CALENDAR_ADD_EVENT", params, cb); }

void Calendar::delete_event(const Value& params, Callback cb) { send("CALENDAR_DEL_EVENT", params, cb); }

void Calendar::update_event(const Value& params, Callback cb) { send("CALENDAR_UPDATE_EVENT", params, cb); }

void Calendar::query_event(const Value& params, Callback cb) { send("CALENDAR_QUERY_EVENT", params, cb); }

void Calendar::query_event_id(const Value& params, Callback cb) {
  send("CALENDAR_QUERY_EVENT_ID", params, cb);
}

void Calendar::send(std::string_view command, const Value& params, Callback cb) {
  if (!on_android()) {
    use<Log>().plain(command, " is not supported on ", name_of(os()));
    return use<HostCalls>().answer_later(
        std::move(cb), {false, CALENDAR_ERROR_CODES::CODE_NOT_SUPPORT, CalendarEvents::NOT_SUPPORTED});
  }
  use<HostCalls>().async_command(command, params, [cb](const Value& reply) {
    reply["succ"].truthy() ? cb(true, reply["data"]) : cb(false, reply["code"], reply["msg"]);
  });
}

void Calendar::describe(Exports& exports) {
  exports.function("add_event", &Calendar::add_event);
  exports.function("delete_event", &Calendar::delete_event);
  exports.function("update_event", &Calendar::update_event);
  exports.function("query_event", &Calendar::query_event);
  exports.function("query_event_id", &Calendar::query_event_id);
}

}  // namespace vuvodez
