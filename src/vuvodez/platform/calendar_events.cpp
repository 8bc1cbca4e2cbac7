/*
 * Guards the calendar for its callers: each operation checks its arguments, then the host's
 * support and the Android permission, and only then goes to Calendar. when_allowed joins these
 * steps and decides what a failed check means for the operation. Requests that need a permission
 * already being asked for wait in readers_ or writers_ and are answered together.
 */
#include "vuvodez/platform/calendar_events.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/calendar.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

using namespace CALENDAR_ERROR_CODES;

constexpr std::string_view kTag = "mv_calendar";
constexpr std::string_view METHOD_ALERT = "alert";

// Calls back at once, inside the caller's own call, whereas Calendar answers a malformed record at
// the next tick.
void refuse_argument(const Callback& cb, std::string_view message) {
  cb(false, CODE_EVENT_PARAM_INVALID, message);
}

}  // namespace

bool CalendarEvents::is_support_calendar() {
  return use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::ADD_CARLENDAR_EVENT);
}

void CalendarEvents::add_event(const Value& params, Callback cb) {
  if (!params["event_info"].is_table()) return refuse_argument(cb, Calendar::NO_EVENT);
  // The default is written into the caller's own table, not a copy. An event without reminder_info
  // goes out with {minutes: 0, method_name: "alert"}.
  if (params["reminder_info"].empty())
    params.set("reminder_info", map({{"minutes", 0}, {"method_name", METHOD_ALERT}}));
  when_allowed(Access::kReadWrite, OnRefusal::kTryAnyway, cb, [this, params, cb] {
    use<Log>().debug(kTag, "add_event begin");
    use<Calendar>().add_event(params, cb);
  });
}

void CalendarEvents::update_event(const Value& old_event_info, const Value& new_calendar_info, Callback cb) {
  // Only the new data is required; old_event_info is passed on even when it is empty.
  if (new_calendar_info.empty()) return refuse_argument(cb, Calendar::NO_NEW_CALENDAR_INFO);
  const Value update = map({{"old_event_info", old_event_info}, {"new_calendar_info", new_calendar_info}});
  when_allowed(Access::kReadWrite, OnRefusal::kTryAnyway, cb,
               [this, update, cb] { use<Calendar>().update_event(update, cb); });
}

void CalendarEvents::delete_event(const Value& event_info, Callback cb) {
  if (event_info.empty()) return refuse_argument(cb, Calendar::NO_EVENT);
  // Deleting and querying stop at a failed check, while adding and updating may still be tried.
  when_allowed(Access::kReadWrite, OnRefusal::kFail, cb,
               [this, event_info, cb] { use<Calendar>().delete_event(event_info, cb); });
}

void CalendarEvents::query_event(const Value& event_info, Callback cb) {
  if (event_info.empty()) return refuse_argument(cb, Calendar::NO_EVENT_INFO);
  when_allowed(Access::kRead, OnRefusal::kFail, cb,
               [this, event_info, cb] { use<Calendar>().query_event(event_info, cb); });
}

void CalendarEvents::query_event_id(const Value& event_info, Callback cb) {
  if (event_info.empty()) return refuse_argument(cb, Calendar::NO_EVENT_INFO);
  when_allowed(Access::kRead, OnRefusal::kFail, cb,
               [this, event_info, cb] { use<Calendar>().query_event_id(event_info, cb); });
}

void CalendarEvents::is_event_exists(const Value& event_info, Callback cb) {
  query_event_id(event_info, [cb](bool found, const Value& data) {
    const Value id = data["event_id"];
    // An event exists only if its id is usable: "42" gives true, while a missing id, "" and "0"
    // give false.
    cb(found && id.truthy() && id != "" && id != "0");
  });
}

// Runs `proceed` if the check passes, and otherwise either tries anyway or fails with the check's
// code and message. `proceed` has to answer `cb` itself, since nothing here does so after calling
// it.
void CalendarEvents::when_allowed(Access access, OnRefusal on_refusal, Callback cb, Callback proceed) {
  check_before_calendar_operation(access, [this, on_refusal, cb, proceed](bool allowed, int code,
                                                                          const Value& message) {
    if (allowed) return proceed();
    // On Android a plain rejection, or a host that reports no support, does not stop kTryAnyway.
    // For example, CODE_CALENDAR_PERMISSION_REJECT lets add_event go on but ends delete_event. If
    // the settings were opened, every operation ends here.
    if (on_refusal == OnRefusal::kTryAnyway && on_android() && code != CODE_PERMISSION_REJECT_OPEN_SETTINGS) {
      use<Log>().debug(kTag, "calendar check failed, try anyway, code: ", code);
      return proceed();
    }
    use<Log>().warn(kTag, "calendar check failed, code: ", code, ", msg: ", message);
    return cb(false, code, message);
  });
}

// Support is tested first, so no permission is asked for on a host without the function. Systems
// other than Android pass without a permission check here.
void CalendarEvents::check_before_calendar_operation(Access access, Callback done) {
  if (!is_support_calendar()) {
    use<HostCalls>().answer_later(std::move(done), {false, CODE_NOT_SUPPORT, NOT_SUPPORTED});
  } else if (on_android()) {
    check_calendar_read_write_permission(access, done);
  } else {
    use<Log>().debug(kTag, "check_calendar_permission skip, just return true");
    done(true);
  }
}

void CalendarEvents::check_calendar_read_write_permission(Access access, Callback done) {
  // Reads and writes wait apart because they ask for different permissions: a granted read must
  // not answer a caller that needs to write.
  Waiters& waiters = access == Access::kRead ? readers_ : writers_;
  // `add` returns false when a request is already under way. The callback has then joined it, and
  // a second request is not made.
  if (!waiters.add(done))
    return use<Log>().debug(kTag, "already has permission request, now just add listener and wait");

  const Value purposes = map();
  // Writing asks for both permissions and reading for READ_CALENDAR alone.
  if (access == Access::kReadWrite) purposes.set("android.permission.WRITE_CALENDAR", map());
  purposes.set("android.permission.READ_CALENDAR", map());
  // `waiters` refers to a member, so this object has to outlive the request. One answer serves all
  // the callbacks that joined it.
  use<Permission>().check_permission_v3(map({{"permissions", purposes}}), [&waiters](bool granted,
                                                                                     bool settings_opened) {
    if (granted) return waiters.answer({true});
    // The two codes must stay distinct, because when_allowed tells by them whether an add or
    // update may still be tried.
    const int code = settings_opened ? CODE_PERMISSION_REJECT_OPEN_SETTINGS : CODE_CALENDAR_PERMISSION_REJECT;
    waiters.answer({false, code, "calendar permission reject"});
  });
}

void CalendarEvents::describe(Exports& exports) {
  // Gives callers the method names for reminder_info's method_name; the default reminder uses the
  // same constant.
  exports.constant("REMINDER_METHODS", map({VUVODEZ_NAMED(METHOD_ALERT)}));
  exports.function("is_support_calendar", &CalendarEvents::is_support_calendar);
  exports.function("add_event", &CalendarEvents::add_event);
  exports.function("update_event", &CalendarEvents::update_event);
  exports.function("delete_event", &CalendarEvents::delete_event);
  exports.function("query_event", &CalendarEvents::query_event);
  exports.function("query_event_id", &CalendarEvents::query_event_id);
  exports.function("is_event_exists", &CalendarEvents::is_event_exists);
}

}  // namespace vuvodez
