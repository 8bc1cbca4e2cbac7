// Remote flamegraph tasks: checks each task that the configuration centre publishes, runs at most one
// capture at a time through the game's capture function, uploads the file the game writes, has the game
// remove it, and reports every outcome as a "dorix_flamegraph" event. Nothing here persists.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Flamegraph final : public Module {
 public:
  static constexpr double kMaxDuration = 300;

  using Module::Module;

  // Reads the settings once and follows their updates. Never runs the cached task list.
  void init();
  // Both must be functions; otherwise neither is kept.
  void register_flamegraph_fns(const Value& flamegraph_fn, const Value& remove_file_fn);
  // Calls the capture function when the arguments allow it.
  bool generate_flamegraph(const Value& task_id, const Value& duration, const Value& file_name,
                           const Value& callback);
  void handle_config_update(const Value& key, const Value& value);

  bool is_running_flamegraph() const { return is_running_; }

  void describe(Exports& exports) override;

 private:
  double duration_limit() const { return std::min(max_duration_, kMaxDuration); }
  void handle_tasks(const Value& tasks);
  // The reason for refusing the task, or nothing.
  std::optional<std::string> check_task(const Value& task);
  // Starts a deferred task at its time.
  void wait_for_start(const Value& task);
  void start_task(const Value& task);
  // The game's report of a capture, once the flag is settled: the upload, or the failure's status.
  void on_captured(const Value& task_id, const Value& ok, const Value& path, const Value& extra_labels);
  void upload(const std::string& task_id, const Value& path, const Value& extra_labels);
  void remove_file(const Value& path);
  void send_status(const Value& code, const std::string& message, const Value& task = {});

  bool enabled_ = true;
  double max_duration_ = kMaxDuration;
  double max_concurrent_tasks_ = 10;
  double ttl_ = 300000;
  Value retry_options_ = map({{"retry_budget", 3}, {"retry_code_list", list()}});
  Callback flamegraph_fn_;
  Callback remove_file_fn_;
  bool is_running_ = false;
  // Each capture's fallback timer clears the flag only while no later capture has started.
  Generation captures_;
  std::set<std::string> executed_tasks_;
  int64_t file_counter_ = 1;
};

}  // namespace vuvodez
