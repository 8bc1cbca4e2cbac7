// Takes the place of the native analytics SDK on a PC: filters events, completes them and uploads them in
// batches. It adds a heartbeat every 120 s, and an install event whenever the executable has changed.
//
// An event is {event_name, params, opts}. Nothing is persisted or retried: a failed upload loses its records.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class JfWindows final : public Module {
 public:
  using Module::Module;

  // Configures (see JfWindowsConfig). The first call also starts the heartbeat and the queues' timers.
  void init(const Value& params);
  // Takes `api_server` when it is present, and always replaces the role (see JfWindowsParams).
  void update_data(const Value& params);
  // Drops the media events for the rest of the process.
  void disable_media_event() { sends_media_events_ = false; }

  // Media events and those marked "is_upload_now" leave at once, those of high priority within 5 s, the rest
  // within 120 s. A queue also leaves when it holds 20 records.
  void commit_event(const Value& event);

  // White and not black.
  bool can_commit(std::string_view event_name) const;
  bool is_black_event(std::string_view event_name) const;
  bool is_white_event(std::string_view event_name) const;
  static bool is_upload_now(std::string_view event_name, const Value& event);
  static bool is_priority_high(const Value& event);

  // Each starts an endless chain of timers that upload its queue.
  void check_upload_cache_log();
  void check_upload_cache_log_priority_high();

  void describe(Exports& exports) override;

 private:
  bool is_supported() const;
  void heartbeat();
  void check_install_event(const Value& options);
  void route(const Value& event, const Value& record);
  void upload_periodically(Value& queue, Seconds interval);
  void upload_queue(Value& queue);
  void upload(const Value& records);

  bool sends_media_events_ = true;
  bool is_started_ = false;
  Value normal_queue_ = list();
  Value priority_queue_ = list();
  LazyKeyStore exe_update_time_{sdk(), "WINDOWS_EXE_UPDATE_TIME", {.permanent = false}};
};

}  // namespace vuvodez
