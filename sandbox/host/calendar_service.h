// Android's calendar, in memory. It refuses an app that lacks the permission.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class CalendarService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // {event_info, reminder_info} by event id.
  const std::map<std::string, Value>& events() const { return events_; }

 private:
  // `operation` gives the reply's data, or nil when there is no such event.
  void define(std::string_view code, std::string permission, std::function<Value(const Command&)> operation);
  // The id of the event that has all the given fields; "" for none.
  std::string find(const Value& event_info) const;

  std::map<std::string, Value> events_;
  int last_id_ = 0;
};

}  // namespace vuvodez::sandbox
