// Where producers hand in monitoring data and the reporter takes it: one queue per data type.
// Stats wait for the reporter's timer and keep only the newest; events, logs and spans leave early
// once their queue reaches its trigger size.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// A cloud log record as the cloud bucket hands it in. The log queue keeps it as it is and the logs document
// is written from it, since a table for each record would cost more than the record.
struct CloudLogEntry {
  std::string event_name;
  std::string message;
  std::optional<std::string> line;
  std::string timestamp;  // The time text.
  std::string module;
  Value tags;  // Its own copy; nil without tag sets.
  Value args;  // Nil without values.
  std::string level;

  // The log map of the entry, as `submit_log` would take it.
  Value to_value() const;
};

// One record of the log queue: an `apm_record`, or a cloud log entry with what packing would give it.
struct QueuedLog {
  Value record;  // Nil for a cloud log entry.
  int64_t timestamp = 0;
  Value attributes;
  CloudLogEntry entry;

  bool is_entry() const { return record.is_nil(); }
  // The `apm_record`, made for a cloud log entry.
  Value to_record() const;
};

class ApmStore final : public Module {
 public:
  using Trigger = std::function<void(DataType)>;

  using Module::Module;

  // Creates the store's counters.
  void load() override;
  // Applies the configured trigger sizes. Events and spans are taken only after it.
  void init();
  void set_report_by_bufsize_fn(Trigger trigger) { trigger_ = std::move(trigger); }
  // The whole queue, leaving an empty one; nil when it is empty.
  Value retrieve_data(DataType type);

  void submit_stats(const Value& collection);
  void submit_event(const Value& event);
  void submit_log(const Value& log);
  void submit_log(CloudLogEntry entry);
  // The log queue as it is, leaving `into`, emptied, in its place: the reporter's road, which keeps the
  // room of both from report to report.
  void swap_logs(std::vector<QueuedLog>& into);
  void submit_trace(const Value& span);
  // An `apm_record`; without attributes, the labeler's are evaluated anew.
  Value pack(std::string_view category, const Value& data, const Value& attributes = {}) const;

  void describe(Exports& exports) override;

 private:
  static constexpr size_t kTypes = 4;
  static constexpr size_t kCapacity = 100;
  static constexpr size_t kDefaultTrigger = 200;

  struct Queue {
    Value records = list();
    size_t trigger = kDefaultTrigger;
  };

  Queue& queue(DataType type) { return queues_[static_cast<size_t>(type) - 1]; }
  void submit(DataType type, const Value& record);
  void submit_log_record(QueuedLog record);

  std::array<Queue, kTypes> queues_;  // The log queue's records stand in `logs_`.
  std::vector<QueuedLog> logs_;
  Trigger trigger_;
  bool is_inited_ = false;
};

}  // namespace vuvodez
