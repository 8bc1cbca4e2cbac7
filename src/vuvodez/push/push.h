// `push.vuvodez_push`: the one place where the game registers its push handlers (see push_event.h), where a
// push vendor receives them, and where local notifications are scheduled. A PC has no local notifications.
// ProgressNotifications is exported under the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/push/notification_ids.h"

namespace vuvodez {

class Vendor;

class Push final : public Module {
 public:
  using Module::Module;

  // Runs once. The subscribers of its topic "push_inited" still find `inited` false.
  void init(const Value& handlers);
  bool inited() const { return inited_; }

  void set_push_handlers(const Value& handlers);
  // The vendor gets the handlers now, even if there are none yet, and at each change until another attaches.
  void set_push_vendor(Vendor& vendor);

  // --- Local notifications ---

  // (title, content, calendar, ext, config): the id, or nothing when the host scheduled none. The calendar
  // {day, hour, minute, second} is a delay from now; it is given its `mode` in place.
  Hookable<std::optional<int64_t>(const Value&, const Value&, const Value&, const Value&, const Value&)>
      add_local_notification{this, &Push::schedule};
  // cb(id). Without a callback nothing is scheduled.
  void async_add_local_notification(const Value& title, const Value& content, const Value& calendar,
                                    const Value& ext, const Value& config, const Callback& cb);
  // (notify_id), a number or its text.
  Hookable<void(const Value&)> remove_local_notification{this, &Push::cancel};
  // Cancels those whose ids are recorded, of earlier runs too.
  Hookable<void()> remove_all_local_notification{this, &Push::cancel_all};
  void print_all_local_notification();

  // How many ids are recorded; 0 turns recording off.
  void set_max_local_push_notifyids(size_t capacity) { max_local_push_notifyids_ = capacity; }

  void describe(Exports& exports) override;

 private:
  void attach(Callback set_handlers);
  void on_host_event(const Value& event);
  std::optional<int64_t> schedule(const Value& title, const Value& content, const Value& calendar,
                                  const Value& ext, const Value& config);
  Value send_to_host(const Value& request);
  void cancel(const Value& notify_id);
  void cancel_all();

  Value handlers_;
  Callback set_vendor_handlers_;
  bool inited_ = false;
  size_t max_local_push_notifyids_ = 10;
  NotificationIds pending_{sdk()};
};

}  // namespace vuvodez
