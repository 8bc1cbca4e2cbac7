// The system's local notifications, and Android's notifications with a progress bar. A scheduled notification
// is the system's: it outlives restarts of the app, and fires on the device's clock while the app runs. A PC
// has none.
#pragma once

#include <cstdint>
#include <map>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class NotificationService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // The requests of those that are scheduled and have neither fired nor been cancelled, by id.
  const std::map<int64_t, Value>& pending() const { return pending_; }
  // The progress notifications on show (Android), with their last request, by id.
  const std::map<int64_t, Value>& progress() const { return progress_; }
  // Whether the app is in front when a notification fires.
  bool app_in_front = false;

  // The user taps a notification that has fired.
  void open(const Value& notification) const;

 private:
  int64_t schedule(const Value& request);
  void fire_due();
  void report(std::string_view event, const Value& request) const;
  void install_progress();

  std::map<int64_t, Value> pending_;
  std::map<int64_t, Value> progress_;
  int64_t last_id_ = 100;
};

}  // namespace vuvodez::sandbox
