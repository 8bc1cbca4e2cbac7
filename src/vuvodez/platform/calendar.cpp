/*
 * Sends calendar commands to the Android host and turns its replies into callback arguments. Each
 * public method picks the command and checks the shape of its record, then passes both to `send`,
 * which either refuses or forwards. Permissions are not handled at this level.
 */
#include "vuvodez/platform/calendar.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/calendar_events.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

// Whether `record` is a table with at least one field: what the host looks events up by.
bool is_record(const Value& record) { return record.is_table() && !record.empty(); }

}  // namespace

void Calendar::add_event(const Value& params, Callback cb) {
  // Only event_info is checked here. No default reminder is filled in, as
  // CalendarEvents::add_event does.
  send("CALENDAR_ADD_EVENT", params, params["event_info"].is_table() ? "" : NO_EVENT, cb);
}

void Calendar::delete_event(const Value& params, Callback cb) {
  send("CALENDAR_DEL_EVENT", params, is_record(params) ? "" : NO_EVENT, cb);
}

void Calendar::update_event(const Value& params, Callback cb) {
  // old_event_info is not checked, so an update without it still goes to the host.
  send("CALENDAR_UPDATE_EVENT", params, is_record(params["new_calendar_info"]) ? "" : NO_NEW_CALENDAR_INFO,
       cb);
}

void Calendar::query_event(const Value& params, Callback cb) {
  send("CALENDAR_QUERY_EVENT", params, is_record(params) ? "" : NO_EVENT_INFO, cb);
}

void Calendar::query_event_id(const Value& params, Callback cb) {
  send("CALENDAR_QUERY_EVENT_ID", params, is_record(params) ? "" : NO_EVENT_INFO, cb);
}

void Calendar::send(std::string_view command, const Value& params, std::string_view refusal, Callback cb) {
  // The system is tested before the record, so a malformed record on another system gets
  // CODE_NOT_SUPPORT and not CODE_EVENT_PARAM_INVALID.
  if (!on_android()) {
    use<Log>().plain(command, " is not supported on ", name_of(os()));
    return use<HostCalls>().answer_later(
        std::move(cb), {false, CALENDAR_ERROR_CODES::CODE_NOT_SUPPORT, CalendarEvents::NOT_SUPPORTED});
  }
  if (!refusal.empty()) {
    return use<HostCalls>().answer_later(std::move(cb),
                                         {false, CALENDAR_ERROR_CODES::CODE_EVENT_PARAM_INVALID, refusal});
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
