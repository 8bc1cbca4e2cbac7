// Moves the package's queues to the ingester: on a timer chain, and at once when a queue fills up.
// A batch that has left its queue is sent once and never again, whatever the answer.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmReporter final : public Module {
 public:
  using Module::Module;

  // Creates the reporters' counters.
  void load() override;
  void init();
  // Starts the chain with the interval, or only stores the interval while it runs.
  void start(std::optional<double> interval = std::nullopt);
  // The pending timer still runs one last report.
  void stop() { is_stopping_ = true; }
  // The interval of the next scheduling; one that is no finite number of at least 1 s is refused, logged.
  void set_interval(double seconds);
  void set_ingester_server(const Value& server);
  // "http" gives the stats and log reporters the logs document and the trace reporter the spans document;
  // another name is refused and sets no encoder.
  void set_encapsulator(std::string_view transport);
  void report_by_bufsize(DataType type);
  // Every data type, in order; run by the timer.
  void report();

  void describe(Exports& exports) override;

  const std::string& ingester_url(DataType type) const { return reporters_[index(type)].url; }

 private:
  struct Reporter {
    DataType type;
    std::string_view type_name;
    std::string_view api_name;
    std::string url;
  };

  static size_t index(DataType type) { return static_cast<size_t>(type) - 1; }
  void schedule(double interval, int chain);
  void report_one(Reporter& reporter, const Value& resource);
  // The host's structured log files, each uploaded once per process. Eight failed uploads in a row pause the
  // uploads; the sixth timer report after that tries again.
  void report_files(const Reporter& reporter, const Value& resource);
  void upload_log_file(const Reporter& reporter, const Value& resource, const Value& file_path,
                       const Value& file_name);
  void send(const Reporter& reporter, const std::optional<std::string>& body);
  void on_update(std::string_view key, const Value& value);

  std::array<Reporter, 5> reporters_{{{DataType::kStats, "stats", "/v1/stats", {}},
                                      {DataType::kEvent, "event", "/v1/events", {}},
                                      {DataType::kLog, "log", "/v1/logs", {}},
                                      {DataType::kTrace, "trace", "/v1/traces", {}},
                                      {DataType::kFile, "file", "/v1/files", {}}}};
  bool is_stopping_ = true;
  bool skip_auth_ = false;
  bool has_encoder_ = false;
  double interval_ = 60;
  // A restart begins a new chain; the timer of an earlier one finds itself stale.
  int chain_ = 0;
  std::vector<QueuedLog> spare_logs_;                  // An empty log queue with the room of the last one.
  std::set<std::string, std::less<>> uploaded_files_;  // By file path followed by file name.
  int upload_to_server_fail_counter_ = 0;
  int reupload_to_server_ticker_ = 0;
};

}  // namespace vuvodez
