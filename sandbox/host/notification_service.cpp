/*
 * Holds scheduled notifications until the host's wall clock reaches their due time, then posts
 * them to the SDK as events. schedule() stores the due time and sets a timer; the timer and the
 * host's poll both lead to fire_due(), which decides by the clock alone. Progress notifications
 * live in a map of their own and never fire, but draw new ids from the same counter.
 */
#include "sandbox/host/notification_service.h"

#include <cmath>
#include <string>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kCallback = "CALLBACK_LOCAL_NOTIFICATION";

// Absent fields count as zero: {hour: 1, minute: 30} gives 5400 seconds.
Seconds delay_of(const Value& calendar) {
  const auto field = [&](std::string_view name) { return calendar[name].number_or(0); };
  return field("day") * 24h + field("hour") * 1h + field("minute") * 1min + field("second") * 1s;
}

}  // namespace

void NotificationService::install() {
  host_.on_poll([this] { fire_due(); });
  if (host_.os() == Os::kAndroid) {
    host_.invoke_command("LOCAL_NOTIFICATION_INIT", [](const Command&) { return Value(); });
    host_.sync_command("ADD_LOCAL_NOTIFICATION", [this](const Command& command) {
      return map({{"notify_id", schedule(command.params)}});
    });
    host_.invoke_command("REMOVE_LOCAL_NOTIFICATION", [this](const Command& command) {
      // An id that is missing or no number becomes 0. Scheduled ids start at 101, so nothing is
      // cancelled then.
      pending_.erase(static_cast<int64_t>(to_number(command.text("notify_id")).number_or(0)));
      return Value();
    });
    install_progress();
  } else if (host_.os() == Os::kIos) {
    host_.sync_function("LOCAL_NOTIFICATION_INIT", [] {});
    host_.sync_function("ADD_LOCAL_NOTIFICATION", [this](const std::string& request) {
      // iOS exchanges JSON text and gets the id as text, "101", where Android gets a number.
      return json::encode(map({{"notify_id", to_text(schedule(json::decode(request)))}}));
    });
    host_.sync_function("REMOVE_LOCAL_NOTIFICATION", [this](const std::string& request) {
      pending_.erase(static_cast<int64_t>(to_number(json::decode(request)["notify_id"]).number_or(0)));
    });
    host_.sync_function("setup_notification_present_info", [](const std::string&) {});
  }
}

int64_t NotificationService::schedule(const Value& request) {
  const Value calendar = request["calendar"];
  if (calendar["mode"] != "delay") host_.complain("a local notification without its mode");
  const int64_t id = ++last_id_;
  const Seconds delay = delay_of(calendar);
  // The due time is absolute: a delay of 90 s at wall time 1000 is stored as 1090. It is kept in
  // the request itself, beside the caller's fields.
  request.set("due", (host_.wall_time() + delay).count());
  pending_[id] = request;
  host_.after(delay, [this] { fire_due(); });
  return id;
}

void NotificationService::fire_due() {
  // The map is ordered by id and not by due time, so the scan cannot stop at the first entry that
  // is not due.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second["due"].number_or(0) > host_.wall_time().count()) {
      ++it;
      continue;
    }
    report(app_in_front ? "EVT_ON_LOCAL_NOTIFICATION_RECEIVE_INAPP" : "EVT_ON_LOCAL_NOTIFICATION",
           it->second);
    // Erased only after the report, which still reads the entry. Erasing also keeps a later timer
    // or poll from firing it again.
    it = pending_.erase(it);
  }
}

void NotificationService::open(const Value& notification) const {
  report("EVT_ON_LOCAL_NOTIFICATION_OPEN", notification);
}

void NotificationService::report(std::string_view event, const Value& request) const {
  // Only these three fields reach the SDK; the calendar and the due time stay here.
  const Value value =
      map({{"title", request["title"]}, {"content", request["content"]}, {"ext", request["ext"]}});
  host_.post(kCallback, {0, json::encode(map({{"event", event}, {"value", value}}))});
}

void NotificationService::install_progress() {
  host_.sync_command("ADD_LOCAL_PROGRESS_NOTIFICATION", [this](const Command& command) {
    const Value config = command.table("config");
    // A given id replaces the entry that has it; without one the next free number of the counter
    // is used.
    const int64_t id =
        config.has("notify_id") ? static_cast<int64_t>(config["notify_id"].number_or(0)) : ++last_id_;
    progress_[id] = command.params;
    return map({{"notify_id", id}});
  });
  host_.sync_command("UPDATE_LOCAL_PROGRESS_NOTIFICATION", [this](const Command& command) {
    // The id in the config wins over task_id. The new request replaces the old one whole, and an
    // unknown id adds an entry.
    const Value id = command.params["config"]["notify_id"].or_else(command.params["task_id"]);
    progress_[static_cast<int64_t>(to_number(id).number_or(0))] = command.params;
    return map();
  });
  host_.invoke_command("STOP_FOREGROUND_SERVICE", [this](const Command&) {
    progress_.erase(1000);
    return Value();
  });
  host_.sync_command("SETUP_PASSIVE_MODE_PROGRESS_NOTI_PRESENTER_INFO", [](const Command&) { return map(); });
}

}  // namespace vuvodez::sandbox
