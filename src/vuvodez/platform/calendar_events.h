// Reminders for a game's own events in the device's calendar. Each operation checks its arguments and the
// host's support, and on Android obtains the permissions first; operations that wait for the same ones share
// one flow. A failure is cb(false, one of CALENDAR_ERROR_CODES, message): of the arguments at once, of
// anything else at a later tick.
//
// An event is {start_time_mills, end_time_mills, title, description, event_location}, and a calendar record
// is {event_info, reminder_info: {minutes, method_name}}.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez {

class CalendarEvents final : public Module {
 public:
  using Module::Module;

  // The message of a failure for a calendar that the host does not have.
  static constexpr std::string_view NOT_SUPPORTED = "not support calendar";

  bool is_support_calendar();

  // Both take a calendar record. On Android they try the host even without the permission, unless the player
  // has gone to the settings.
  void add_event(const Value& params, Callback cb);
  void update_event(const Value& old_event_info, const Value& new_calendar_info, Callback cb);
  void delete_event(const Value& event_info, Callback cb);

  // For the one event that matches exactly: cb(true, calendar record), cb(true, {event_id}), and cb(exists).
  void query_event(const Value& event_info, Callback cb);
  void query_event_id(const Value& event_info, Callback cb);
  void is_event_exists(const Value& event_info, Callback cb);

  void describe(Exports& exports) override;

 private:
  enum class Access { kRead, kReadWrite };
  enum class OnRefusal { kFail, kTryAnyway };

  // Runs `proceed` once the check allows it; otherwise answers `cb` with the failure.
  void when_allowed(Access access, OnRefusal on_refusal, Callback cb, Callback proceed);
  // done(true) or done(false, code, message)
  void check_before_calendar_operation(Access access, Callback done);
  void check_calendar_read_write_permission(Access access, Callback done);

  Waiters readers_;
  Waiters writers_;
};

}  // namespace vuvodez
