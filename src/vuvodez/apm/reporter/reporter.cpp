#include "vuvodez/apm/reporter/reporter.h"

#include <chrono>
#include <cmath>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_reporter";
constexpr Seconds kAfterCollection = 1s;
constexpr std::string_view kSizeCounters[] = {"size_stats", "", "size_log", "size_trace"};
constexpr std::string_view kFailureCounters[] = {"failure_stats", "", "failure_log", "failure_trace"};

bool is_valid_interval(const Value& value) { return value.is_number() && value.number_or(0) > 0; }

double elapsed_ms(Seconds since, Seconds until) {
  return std::chrono::duration<double, std::milli>(until - since).count();
}

}  // namespace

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
  const Value interval = config.get(CATEGORY_REPORT, "report_interval", 60);
  if (is_valid_interval(interval)) interval_ = interval.number_or(interval_);
  const Value transport = config.get(CATEGORY_REPORT, "transport", "http");
  has_encoder_ = transport == "http";
  if (!has_encoder_) use<Log>().error(kTag, "unsupported transport ", transport);
  skip_auth_ = config.get(CATEGORY_REPORT, "skip_auth", false).truthy();
  if (config.get(CATEGORY_REPORT, KEY_ENABLED, true).truthy()) start(interval_);
  config.set_update_callback(CATEGORY_REPORT,
                             [this](std::string_view key, const Value& value) { on_update(key, value); });
  use<ApmStore>().set_report_by_bufsize_fn([this](DataType type) { report_by_bufsize(type); });
}

void ApmReporter::on_update(std::string_view key, const Value& value) {
  Log& log = use<Log>();
  if (key == KEY_ENABLED && value.is_bool()) {
    value.is_true() ? start() : stop();
  } else if (key == "report_interval" && is_valid_interval(value)) {
    interval_ = value.number_or(interval_);
  } else if (key == "ingester_server") {
    set_ingester_server(value);
  } else if (key == "skip_auth" && value.is_bool()) {
    skip_auth_ = value.is_true();
  } else {
    log.error(kTag, "invalid config change of report: ", key);
  }
}

void ApmReporter::set_ingester_server(const Value& server) {
  Value base = server;
  if (server.is_map())
    base = server["is_formal_env"].is_true() ? server["formal_domain"] : server["test_domain"];
  if (!base.is_text()) return use<Log>().error(kTag, "Error getting ingester from config:", server);
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  const std::string code = product.has_text() ? product.text() : "default";
  for (Reporter& reporter : reporters_) reporter.url = concat(base.text(), "/", code, reporter.api_name);
}

void ApmReporter::start(std::optional<double> interval) {
  // A timer chain of no positive period would run without end inside one frame.
  if (interval && *interval > 0 && std::isfinite(*interval)) {
    interval_ = *interval;
  } else if (interval) {
    use<Log>().error(kTag, "invalid report interval: ", *interval);
  }
  if (!is_stopping_) return;
  is_stopping_ = false;
  schedule(interval_ + kAfterCollection.count(), ++chain_);
}

void ApmReporter::schedule(double interval, int chain) {
  use<Timer>().once(Seconds(interval), [this, chain] {
    if (chain != chain_) return;
    if (is_stopping_) {
      use<Apm>().guard([this] { report(); });
      return;
    }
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
  if (cost <= 0) return;
  use<SelfStats>().add("reporter_cost_ms", cost);
  use<SelfStats>().add("report_times", 1);
}

void ApmReporter::report_by_bufsize(DataType type) {
  use<Log>().debug(kTag, "reporter is invoked.triggered by bufsize");
  const Seconds started = sdk().process_time();
  report_one(reporters_[index(type)], use<Labeler>().get_resource());
  const double cost = elapsed_ms(started, sdk().process_time());
  if (cost <= 0) return;
  use<SelfStats>().add("reporter_cost_ms", cost);
  use<SelfStats>().add("report_times", 1);
}

void ApmReporter::report_one(Reporter& reporter, const Value& resource) {
  const Value batch = use<ApmStore>().retrieve_data(reporter.type);
  if (batch.is_nil()) return;
  const Seconds started = sdk().process_time();
  std::optional<std::string> body;
  if (has_encoder_ && reporter.type != DataType::kEvent) {
    OtlpHttp& otlp = use<OtlpHttp>();
    try {
      body = reporter.type == DataType::kTrace ? otlp.build_otlp_spans_v2(resource, batch)
                                               : otlp.build_otlp_logs_v2(resource, batch);
    } catch (const Error& error) {
      use<Log>().error("apm_utils", "Executing function error. Args: ", mask_secrets(list({resource, batch})),
                       ". Error: ", error.what(), ". Traceback:\n");
    }
  }
  const Seconds encoded = sdk().process_time();
  send(reporter, body);
  SelfStats& stats = use<SelfStats>();
  if (const double cost = elapsed_ms(started, encoded); cost > 0) stats.add("encapsulate_cost_ms", cost);
  if (const double cost = elapsed_ms(encoded, sdk().process_time()); cost > 0)
    stats.add("http_post_cost_ms", cost);
}

void ApmReporter::send(const Reporter& reporter, const std::optional<std::string>& body) {
  Log& log = use<Log>();
  if (use<Labeler>().token().empty() && !skip_auth_) return log.error(kTag, "token unset,won't send");
  if (!body) return log.error(kTag, "data is nil,won't send");
  const size_t slot = index(reporter.type);
  if (!kSizeCounters[slot].empty())
    use<SelfStats>().add(kSizeCounters[slot], static_cast<double>(body->size()));
  const std::string url = reporter.url;
  const std::string_view type_name = reporter.type_name;
  use<HttpClient>().post(url, map({{"use_gzip", true}}), CT_JSON, *body,
                         [this, slot, url, type_name](const Value& answer) {
                           Log& log = use<Log>();
                           const Value status = answer["status"];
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
  exports.function("start", [this](const Value& interval) { start(interval.number()); });
  exports.function("stop", &ApmReporter::stop);
  exports.function("set_ingester_server", &ApmReporter::set_ingester_server);
  exports.function("report", &ApmReporter::report);
}

}  // namespace vuvodez
