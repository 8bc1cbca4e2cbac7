/*
 * Keeps calendar events in a map and serves the add, delete, update and query commands on Android
 * alone. `define` wraps each operation with the permission check and the reply's form, so an
 * operation only returns data, or nil when the event is missing. `find` turns the caller's
 * description of an event into its id.
 */
#include "sandbox/host/calendar_service.h"

#include "sandbox/host/permission_service.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

constexpr char kRead[] = "android.permission.READ_CALENDAR";
constexpr char kWrite[] = "android.permission.WRITE_CALENDAR";

Value failure(int code, std::string_view message) {
  return map({{"succ", false}, {"code", code}, {"msg", message}});
}

}  // namespace

void CalendarService::install() {
  if (host_.os() != Os::kAndroid) return;
  host_.set_feature(NATIVE_SUPPORT_FUNCTION_NAMES::ADD_CARLENDAR_EVENT, true);

  define("CALENDAR_ADD_EVENT", kWrite, [this](const Command& command) {
    // Ids count up from "1" and are not used again after a delete.
    const std::string id = std::to_string(++last_id_);
    events_[id] = map(
        {{"event_info", command.table("event_info")}, {"reminder_info", command.params["reminder_info"]}});
    return map({{"event_id", id}});
  });
  define("CALENDAR_DEL_EVENT", kWrite, [this](const Command& command) {
    // `find` gives "" for no match, which is never a stored id, so nothing is erased and the reply
    // is a failure.
    return events_.erase(find(command.params)) > 0 ? map() : Value();
  });
  define("CALENDAR_UPDATE_EVENT", kWrite, [this](const Command& command) {
    const auto event = events_.find(find(command.params["old_event_info"]));
    // The new table replaces the whole stored record, and later searches read the `event_info`
    // inside it.
    return event == events_.end() ? Value() : event->second = command.table("new_calendar_info");
  });
  define("CALENDAR_QUERY_EVENT", kRead, [this](const Command& command) {
    const auto event = events_.find(find(command.params));
    return event == events_.end() ? Value() : event->second;
  });
  define("CALENDAR_QUERY_EVENT_ID", kRead, [this](const Command& command) {
    const std::string id = find(command.params);
    // A missing event is a success here, with the id "0".
    return map({{"event_id", id.empty() ? "0" : id}});
  });
}

void CalendarService::define(std::string_view code, std::string permission,
                             std::function<Value(const Command&)> operation) {
  host_.async_command(code, [this, permission, operation](const Command& command, Reply reply) {
    // Checked on each call, so a permission granted or withdrawn later takes effect.
    if (host_.service<PermissionService>().status(permission) != PermissionService::kHeld) {
      return reply.json(failure(-1, "permission denied"));
    }
    const Value data = operation(command);
    reply.json(data.is_nil() ? failure(-2, "event not found") : map({{"succ", true}, {"data", data}}));
  });
}

std::string CalendarService::find(const Value& event_info) const {
  for (const auto& [id, event] : events_) {
    // An empty description matches nothing rather than everything. If several events match, the
    // first in the map's text order wins, where "10" comes before "2".
    bool matches = !event_info.empty();
    for (const auto& [field, wanted] : event_info.entries()) {
      matches = matches && wanted == (field == "event_id" ? Value(id) : event["event_info"].get(field));
    }
    if (matches) return id;
  }
  return "";
}

}  // namespace vuvodez::sandbox
