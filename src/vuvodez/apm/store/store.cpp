/*
 * Turns incoming stats, events, logs and spans into queued records and hands whole queues to the
 * reporter. The submit methods count what they accept, pack it where needed with the time and the
 * labeler's attributes, and pass it on to its queue. Stats keep the newest 100 records; the other
 * types call the trigger function once their queue is long enough, and `retrieve_data` or
 * `swap_logs` then empties it. Log records live in their own vector, while their trigger size
 * stays with the log type's queue. The trigger function must be set before such a queue fills, or
 * the submit throws.
 */
#include "vuvodez/apm/store/store.h"

#include <optional>
#include <vector>

#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

// A list under a key that begins with the group's name; an empty table may stand for a list.
bool is_group(const Value& key, const Value& value, std::string_view name) {
  return (value.is_list() || (value.is_table() && value.empty())) && key.is_text() &&
         key.text().starts_with(name);
}

}  // namespace

void ApmStore::load() {
  SelfStats& stats = use<SelfStats>();
  for (std::string_view name : {"dropped_stats", "dropped_log", "dropped_trace", "count_stats", "count_event",
                                "count_log", "count_trace"}) {
    stats.new_counter(name, true);
  }
}

void ApmStore::init() {
  const Value sizes = use<Configurator>().get(CATEGORY_REPORT, "buff_size");
  // All or nothing: the list needs four or five positive numbers, otherwise every queue keeps its
  // default of 200. A fifth number is checked but not used. The sizes {50, 60, 70, 80} go to data
  // types 1 to 4 in that order.
  bool valid = sizes.is_list() && (sizes.size() == kTypes || sizes.size() == kTypes + 1);
  for (size_t i = 0; valid && i < sizes.size(); ++i) valid = sizes.at(i).number_or(0) > 0;
  if (valid) {
    for (size_t i = 0; i < kTypes; ++i) queues_[i].trigger = clamp_to<size_t>(sizes.at(i).number_or(0));
  }
  // Set even when the sizes are refused; the default triggers then apply.
  is_inited_ = true;
}

Value CloudLogEntry::to_value() const {
  return map({{"event_name", event_name},
              {"message", message},
              {"line", line ? Value(*line) : Value()},
              {"timestamp", timestamp},
              {"module", module},
              {"tags", tags},
              {"args", args},
              {"level", level}});
}

Value QueuedLog::to_record() const {
  if (!is_entry()) return record;
  return map(
      {{"type", APM_LOG}, {"timestamp", timestamp}, {"attributes", attributes}, {"body", entry.to_value()}});
}

Value ApmStore::retrieve_data(DataType type) {
  if (type == DataType::kLog) {
    if (logs_.empty()) return {};
    const Value records = list();
    for (const QueuedLog& log : std::exchange(logs_, {})) records.push(log.to_record());
    return records;
  }
  Queue& q = queue(type);
  if (q.records.empty()) return {};
  // The caller gets the list itself and the queue starts a new one, so later submits do not reach
  // what was handed out.
  return std::exchange(q.records, list());
}

void ApmStore::swap_logs(std::vector<QueuedLog>& into) {
  // Emptied before the swap, or the records left in `into` would be queued again.
  into.clear();
  logs_.swap(into);
}

void ApmStore::submit_log_record(QueuedLog record) {
  logs_.push_back(std::move(record));
  // The record is stored before this check, so it stays queued even if the throw below happens.
  // With a trigger of 200 the 200th record calls the function, and so does each later one until
  // the queue is taken.
  if (logs_.size() < queue(DataType::kLog).trigger) return;
  if (!trigger_) throw Error("report_by_bufsize_fn is unset");
  trigger_(DataType::kLog);
}

void ApmStore::submit(DataType type, const Value& record) {
  if (type == DataType::kLog) return submit_log_record({record});
  Queue& q = queue(type);
  q.records.push(record);
  const size_t n = q.records.size();
  if (type == DataType::kStats) {
    if (n <= kCapacity) return;
    // Drops the oldest: a new list keeps the hand-out a swap.
    const Value kept = list();
    // With n = 101 this copies records 1 to 100 and leaves out record 0.
    for (size_t i = 1; i < n; ++i) kept.push(q.records.at(i));
    q.records = kept;
    use<SelfStats>().add("dropped_stats", 1);
    return;
  }
  if (n < q.trigger) return;
  if (!trigger_) throw Error("report_by_bufsize_fn is unset");
  trigger_(type);
}

Value ApmStore::pack(std::string_view category, const Value& data, const Value& attributes) const {
  return map({{"type", category},
              {"timestamp", use<ApmTime>().now_ms()},
              {"attributes", attributes.is_nil() ? use<Labeler>().get_attributes() : attributes},
              {"body", data}});
}

void ApmStore::submit_stats(const Value& collection) {
  if (!collection.is_map()) return;
  SelfStats& stats = use<SelfStats>();
  const Value ordinary = map();
  std::vector<Value::Entry> api;
  std::vector<Value::Entry> rpc;
  for (const auto& entry : collection.entries()) {
    // Only lists are groups: a custom namespace that starts alike keeps its figures.
    if (is_group(entry.key, entry.value, "api")) {
      api.push_back(entry);
    } else if (is_group(entry.key, entry.value, "rpc")) {
      rpc.push_back(entry);
    } else {
      ordinary.put(entry.key, entry.value);
    }
  }
  if (!ordinary.empty()) {
    // Ordinary figures travel together in one record, while a group gives one record per item. For
    // {cpu: 3, mem: 5, api_x: [a, b]} that is one record with two figures, then {api_x: a} and
    // {api_x: b} as records of their own, and count_stats rises by 4. An empty group gives none.
    stats.add("count_stats", static_cast<double>(ordinary.size()));
    submit(DataType::kStats, pack(APM_STATS, ordinary));
  }
  const auto submit_group = [&](const std::vector<Value::Entry>& group, std::string_view category) {
    for (const auto& [key, items] : group) {
      for (const Value& item : items.items()) {
        stats.add("count_stats", 1);
        const Value body = map();
        body.put(key, item);
        submit(DataType::kStats, pack(category, body));
      }
    }
  };
  submit_group(api, API_STATS);
  submit_group(rpc, RPC_STATS);
}

void ApmStore::submit_event(const Value& event) {
  if (!event.is_map() || !is_inited_) return;
  const Value name = event["event_name"];
  if (use<Configurator>().is_in_log_blacklist(name)) return;
  use<SelfStats>().add("count_event", 1);
  // An event label adds a key or replaces a value of the same kind; a clash keeps the attribute.
  Value attributes = use<Labeler>().get_attributes();
  if (event["labels"].is_table()) attributes = use<ApmUtils>().merge_table(attributes, event["labels"]);
  // Set after the merge, so a label called event_name cannot replace the event's own name.
  attributes.set("event_name", name);
  submit(DataType::kStats, pack(APM_EVENT_STATS, event["stats"], attributes));
  // Without a message the event leaves one record, in the stats queue; with one, a second record
  // goes to the logs under the same attributes.
  if (event["msg"].is_nil()) return;
  const Value body = map({{"event_name", name},
                          {"trace_id", event["trace_id"]},
                          {"message", event["msg"]},
                          {"stats", event["stats"]}});
  submit(DataType::kLog, pack(APM_EVENT_LOG, body, attributes));
}

void ApmStore::submit_log(const Value& log) {
  if (!log.is_map()) return;
  use<SelfStats>().add("count_log", 1);
  submit(DataType::kLog, pack(APM_LOG, log));
}

void ApmStore::submit_log(CloudLogEntry entry) {
  use<SelfStats>().add("count_log", 1);
  // Packed as `pack` packs a log map: the time now and the attributes evaluated anew.
  submit_log_record({{}, use<ApmTime>().now_ms(), use<Labeler>().get_attributes(), std::move(entry)});
}

void ApmStore::submit_trace(const Value& span) {
  if (!span.is_map() || !is_inited_) return;
  use<SelfStats>().add("count_trace", 1);
  submit(DataType::kTrace, span);
}

void ApmStore::describe(Exports& exports) {
  exports.function("init", &ApmStore::init);
  exports.function("submit_stats", &ApmStore::submit_stats);
  exports.function("submit_event", &ApmStore::submit_event);
  // The lambda picks one of the two overloads; the bare member name would be ambiguous.
  exports.function("submit_log", [this](const Value& log) { submit_log(log); });
  exports.function("submit_trace", &ApmStore::submit_trace);
  exports.function("pack", &ApmStore::pack);
  // A data type of another kind has no store either.
  exports.function("retrieve_data", [this](const Value& data_type) {
    const std::optional<int64_t> type = data_type.integer();
    // `queue` subtracts 1 and indexes without a check, so 0 or 5 must be stopped here.
    const bool has_store = type && *type >= 1 && *type <= static_cast<int64_t>(kTypes);
    return has_store ? retrieve_data(static_cast<DataType>(*type)) : Value();
  });
  exports.function("set_report_by_bufsize_fn", [this](const Value& trigger) {
    require(trigger.is_callback(), "expect a function");
    set_report_by_bufsize_fn(
        [function = trigger.callback()](DataType type) { function(static_cast<int64_t>(type)); });
  });
}

}  // namespace vuvodez
