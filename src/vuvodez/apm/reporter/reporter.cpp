/*
 * Runs the timer chain that takes batches from the store's queues, encodes them and posts them to
 * the ingester. init reads the settings before it starts the chain, and on_update applies later
 * config changes. The timer's report and the store's buffer-size callback meet in report_one,
 * which has OtlpHttp build the body and hands it to send; the file type branches off to
 * report_files. interval_, is_stopping_ and chain_ steer the chain, and the two upload counters
 * steer the pause of the file uploads.
 */
#include "vuvodez/apm/reporter/reporter.h"

#include <chrono>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/vuvodez_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_reporter";
constexpr Seconds kAfterCollection = 1s;
// Both tables are indexed by index(type), so their order has to follow DataType and reporters_.
// send passes over a slot whose name is empty.
constexpr std::string_view kSizeCounters[] = {"size_stats", "", "size_log", "size_trace", "size_file"};
constexpr std::string_view kFailureCounters[] = {"failure_stats", "", "failure_log", "failure_trace",
                                                 "failure_file"};
// Failed uploads in a row that pause the file uploads, and the timer reports that the pause lasts.
constexpr int kFailuresBeforePause = 8;
constexpr int kReportsPaused = 5;

double elapsed_ms(Seconds since, Seconds until) {
  return std::chrono::duration<double, std::milli>(until - since).count();
}

}  // namespace

// These names are the keys that the add calls below use, "file_reort_cost_ms" with that spelling
// included; a rename has to reach both places.
void ApmReporter::load() {
  SelfStats& stats = use<SelfStats>();
  for (std::string_view name : {"reporter_cost_ms", "report_times", "encapsulate_cost_ms",
                                "http_post_cost_ms", "file_reort_cost_ms"}) {
    stats.new_counter(name, false);
  }
  for (std::string_view name : {"size_stats", "size_log", "size_trace", "size_file", "failure_stats",
                                "failure_log", "failure_trace", "failure_file"}) {
    stats.new_counter(name, true);
  }
}

void ApmReporter::init() {
  Configurator& config = use<Configurator>();
  use<Apm>().set_report_stopper([this] { stop(); });
  set_ingester_server(config.get(CATEGORY_REPORT, "ingester_server"));
  // A number that is no valid period is logged and the default stands; another kind failed the merge.
  const Value interval = config.get(CATEGORY_REPORT, "report_interval", 60);
  if (interval.is_number()) set_interval(interval.number_or(interval_));
  set_encapsulator(to_text(config.get(CATEGORY_REPORT, "transport", "http")));
  skip_auth_ = config.get(CATEGORY_REPORT, "skip_auth", false).truthy();
  // Started after the url, interval, encoder and skip_auth_ are set, since the chain's reports
  // depend on all of them.
  if (config.get(CATEGORY_REPORT, KEY_ENABLED, true).truthy()) start(interval_);
  config.set_update_callback(CATEGORY_REPORT,
                             [this](std::string_view key, const Value& value) { on_update(key, value); });
  use<ApmStore>().set_report_by_bufsize_fn([this](DataType type) { report_by_bufsize(type); });
}

// A known key with a value of the wrong kind falls through to the last branch: it is logged and
// the field keeps its value. A new interval does not move the pending timer. Changed from 60 to 30
// halfway through a wait, that wait still lasts 60 s and the next one 30 s.
void ApmReporter::on_update(std::string_view key, const Value& value) {
  Log& log = use<Log>();
  if (key == KEY_ENABLED && value.is_bool()) {
    value.is_true() ? start() : stop();
  } else if (key == "report_interval" && is_period(value.number_or(0))) {
    log.debug(kTag, "report interval is changed from ", clamp_to<int64_t>(interval_), " to ",
              clamp_to<int64_t>(value.number_or(0)), " seconds");
    interval_ = value.number_or(interval_);
  } else if (key == "ingester_server") {
    log.debug(kTag, "ingester server is changed to ", value);
    set_ingester_server(value);
  } else if (key == "skip_auth" && value.is_bool()) {
    log.debug(kTag, "skip_auth is changed to ", value);
    skip_auth_ = value.is_true();
  } else {
    log.error(kTag, "invalid config change of report: ", key);
  }
}

// A map offers two bases and the flag picks one; a text is the base itself. If no text results,
// the urls stay as they were. The product is read here, so a later change of it reaches the urls
// only through another call. With base B and product p the log reporter gets B/p/v1/logs.
void ApmReporter::set_ingester_server(const Value& server) {
  Value base = server;
  if (server.is_map())
    base = server["is_formal_env"].is_true() ? server["formal_domain"] : server["test_domain"];
  if (!base.is_text()) return use<Log>().error(kTag, "Error getting ingester from config:", server);
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  const std::string code = product.has_text() ? product.text() : "default";
  for (Reporter& reporter : reporters_) reporter.url = concat(base.text(), "/", code, reporter.api_name);
}

// A refused name leaves an encoder that was set earlier in force. Without one, report_one still
// takes the batch from its queue, and send logs that there is no data.
void ApmReporter::set_encapsulator(std::string_view transport) {
  if (transport != "http") return use<Log>().error(kTag, "unsupported transport ", transport);
  has_encoder_ = true;
}

void ApmReporter::set_interval(double seconds) {
  if (!is_period(seconds)) return use<Log>().error(kTag, "invalid report interval: ", seconds);
  interval_ = seconds;
}

void ApmReporter::start(std::optional<double> interval) {
  if (interval) set_interval(*interval);
  // A running chain goes on undisturbed, so at most one chain is live.
  if (!is_stopping_) return;
  is_stopping_ = false;
  // Only the first wait has the extra second: with an interval of 60 the reports come about 61,
  // 121 and 181 s after the start. The new chain number makes a timer left over from before a stop
  // stale, so a stop and start within one wait skips the last report of the old chain.
  schedule(interval_ + kAfterCollection.count(), ++chain_);
}

void ApmReporter::schedule(double interval, int chain) {
  use<Timer>().once(Seconds(interval), [this, chain] {
    if (chain != chain_) return;
    // After a stop this timer reports once more and schedules nothing, which ends the chain.
    if (is_stopping_) {
      use<Apm>().guard([this] { report(); });
      return;
    }
    // The next timer is set before the report runs, so the chain does not depend on how the report
    // ends. interval_ is read here, which is where a changed interval takes effect.
    schedule(interval_, chain);
    use<Apm>().guard([this] { report(); });
  });
}

void ApmReporter::report() {
  use<Log>().debug(kTag, "reporter is invoked.triggered by timer");
  const Seconds started = sdk().process_time();
  const Value resource = use<Labeler>().get_resource();
  for (Reporter& reporter : reporters_) report_one(reporter, resource);
  const double cost = elapsed_ms(started, sdk().process_time());
  // A run with no measurable time adds to neither counter, so cost and count cover the same runs.
  if (cost <= 0) return;
  use<SelfStats>().add("reporter_cost_ms", cost);
  use<SelfStats>().add("report_times", 1);
}

void ApmReporter::report_by_bufsize(DataType type) {
  use<Log>().debug(kTag, "reporter is invoked.triggered by bufsize");
  const Seconds started = sdk().process_time();
  // The type must be one that has a reporter, as the array is indexed unchecked; describe tests
  // the number for outside callers.
  report_one(reporters_[index(type)], use<Labeler>().get_resource());
  const double cost = elapsed_ms(started, sdk().process_time());
  if (cost <= 0) return;
  use<SelfStats>().add("reporter_cost_ms", cost);
  use<SelfStats>().add("report_times", 1);
}

void ApmReporter::report_one(Reporter& reporter, const Value& resource) {
  if (reporter.type == DataType::kFile) return report_files(reporter, resource);
  // The log queue is taken as its records stand; the room of the last one is given back to the store.
  const bool is_log = reporter.type == DataType::kLog;
  // Moved, not copied: swap_logs trades this empty vector for the filled queue, and the cleared
  // vector goes back to spare_logs_ once the batch is done.
  std::vector<QueuedLog> logs = std::move(spare_logs_);
  Value batch;
  if (is_log) {
    use<ApmStore>().swap_logs(logs);
  } else {
    batch = use<ApmStore>().retrieve_data(reporter.type);
  }
  if (is_log ? logs.empty() : batch.is_nil()) return;
  const Seconds started = sdk().process_time();
  std::optional<std::string> body;
  // Events have no document here, so their body stays unset and send logs that instead of posting.
  if (has_encoder_ && reporter.type != DataType::kEvent) {
    OtlpHttp& otlp = use<OtlpHttp>();
    try {
      body = reporter.type == DataType::kTrace ? otlp.build_otlp_spans_v2(resource, batch)
             : is_log                          ? otlp.build_otlp_logs_v2(resource, logs)
                                               : otlp.build_otlp_logs_v2(resource, batch);
    } catch (const Error& error) {
      // The queued logs are turned into values only for the error text; the normal path encodes
      // them without that step. The body stays unset after an error, so the batch is not posted.
      if (is_log) {
        batch = list();
        for (const QueuedLog& log : logs) batch.push(log.to_record());
      }
      use<Log>().error("apm_utils", "Executing function error. Args: ", mask_secrets(list({resource, batch})),
                       ". Error: ", error.what(), ". Traceback:\n");
    }
  }
  // Splits the two costs: with readings of 10.000, 10.004 and 10.005 s, encoding counts 4 ms and
  // send 1 ms.
  const Seconds encoded = sdk().process_time();
  send(reporter, body);
  SelfStats& stats = use<SelfStats>();
  if (const double cost = elapsed_ms(started, encoded); cost > 0) stats.add("encapsulate_cost_ms", cost);
  if (const double cost = elapsed_ms(encoded, sdk().process_time()); cost > 0)
    stats.add("http_post_cost_ms", cost);
  // clear keeps the vector's capacity, which is what makes the spare worth keeping.
  logs.clear();
  spare_logs_ = std::move(logs);
}

void ApmReporter::report_files(const Reporter& reporter, const Value& resource) {
  if (!use<ApmHostUtils>().has_upgrade_log_file_native() ||
      !use<Configurator>().get(CATEGORY_LOG, "send_log_to_cloud_through_file", true).truthy()) {
    return;
  }
  // Counts only during a pause. After the eighth failure the ticker is 0; five reports raise it to
  // 5 and their uploads are ignored, and the sixth makes it 6, which passes the test in
  // upload_log_file.
  if (upload_to_server_fail_counter_ >= kFailuresBeforePause) ++reupload_to_server_ticker_;
  const Seconds asked = sdk().process_time();
  // The reporter is captured by reference because it is an element of reporters_, which lives as
  // long as this module. Its url is read when the answer comes, so a server changed meanwhile is
  // used.
  use<DeviceFeatures>().get_log_file_infos(map(), [this, asked, &reporter, resource](const Value& answer) {
    if (!answer["data"].is_table()) return;
    SelfStats& stats = use<SelfStats>();
    for (const Value& entry : answer["data"].items()) {
      const Value path = entry["file_path"];
      const Value name = entry["file_name"];
      // A host may give the size as text; one that is no size in bytes counts as a failure.
      const std::optional<int64_t> size = read_size(entry["sizes"]);
      if (path.has_text() && name.has_text() && size && *size > 0) {
        stats.add("size_file", static_cast<double>(*size));
        upload_log_file(reporter, resource, path, name);
      } else {
        stats.add("failure_file", 1);
      }
    }
    // Includes the wait for the host's answer.
    if (const double cost = elapsed_ms(asked, sdk().process_time()); cost > 0)
      stats.add("file_reort_cost_ms", cost);
  });
}

void ApmReporter::upload_log_file(const Reporter& reporter, const Value& resource, const Value& file_path,
                                  const Value& file_name) {
  if (!file_path.has_text() || !file_name.has_text()) return;
  Log& log = use<Log>();
  const Value labels = use<Labeler>().minimise_resource(resource);
  const std::string key = concat(file_path.text(), file_name.text());
  // A key enters the set only after a successful upload, so a failed file is tried again when the
  // host lists it next.
  if (uploaded_files_.contains(key))
    return log.warn(kTag, "file already successfully reported,ignore,cached_key:", key);
  if (upload_to_server_fail_counter_ >= kFailuresBeforePause && reupload_to_server_ticker_ <= kReportsPaused)
    return log.warn(kTag, "upload file to server failed too frequently, ignore upload...");
  use<LogFile>().upload_log_to_dorix(
      reporter.url, map({{"form_header", labels}}), file_path, file_name,
      map({{"delete_after_upload", true}}), [this, key](bool ok, const Value& code, const Value& message) {
        if (ok) {
          uploaded_files_.insert(key);
          // One success ends the row of failures and any pause.
          upload_to_server_fail_counter_ = reupload_to_server_ticker_ = 0;
          return;
        }
        use<Log>().warn(kTag, "upload log file failed, code:", code, ", msg:", message);
        use<SelfStats>().add("failure_file", 1);
        ++upload_to_server_fail_counter_;
        // The failure count stays at eight or more during a retry, so a single failed retry begins
        // another full pause.
        reupload_to_server_ticker_ = 0;
      });
}

void ApmReporter::send(const Reporter& reporter, const std::optional<std::string>& body) {
  Log& log = use<Log>();
  if (use<Labeler>().token().empty() && !skip_auth_) return log.error(kTag, "token unset,won't send");
  if (!body) return log.error(kTag, "data is nil,won't send");
  const size_t slot = index(reporter.type);
  if (!kSizeCounters[slot].empty())
    use<SelfStats>().add(kSizeCounters[slot], static_cast<double>(body->size()));
  // Copied for the callback, since set_ingester_server may change the reporter's url while the
  // request is out.
  const std::string url = reporter.url;
  const std::string_view type_name = reporter.type_name;
  use<HttpClient>().post(url, map({{"use_gzip", true}}), CT_JSON, *body,
                         [this, slot, url, type_name](const Value& answer) {
                           Log& log = use<Log>();
                           const Value status = answer["status"];
                           // Any status but 200 counts as a failure, other 2xx codes included. A
                           // nil answer is counted too, but has no status or body to log.
                           if (answer.is_nil() || status != 200) {
                             if (!kFailureCounters[slot].empty())
                               use<SelfStats>().add(kFailureCounters[slot], 1);
                             if (answer.is_nil()) return;
                             log.error(kTag, "error sending ", type_name, ",status:", status);
                             log.error(kTag, answer["body"]);
                             return;
                           }
                           log.debug(kTag, "sent ", type_name, " to ", url);
                         });
}

void ApmReporter::describe(Exports& exports) {
  exports.function("init", &ApmReporter::init);
  // An argument that is no number gives an empty optional, and start then keeps the stored
  // interval.
  exports.function("start", [this](const Value& interval) { start(interval.number()); });
  exports.function("stop", &ApmReporter::stop);
  exports.function("set_interval", &ApmReporter::set_interval);
  exports.function("set_ingester_server", &ApmReporter::set_ingester_server);
  exports.function("set_encapsulator", &ApmReporter::set_encapsulator);
  // A data type of another kind has no reporter either.
  exports.function("report_by_bufsize", [this](const Value& data_type) {
    const std::optional<int64_t> type = data_type.integer();
    // Keeps index() inside reporters_: 1 becomes slot 0 and kFile the last slot.
    if (!type || *type < 1 || *type > static_cast<int64_t>(DataType::kFile))
      return use<Log>().error(kTag, "could not retrieve reporter,dtype:", data_type);
    report_by_bufsize(static_cast<DataType>(*type));
  });
  exports.function("report", &ApmReporter::report);
}

}  // namespace vuvodez
