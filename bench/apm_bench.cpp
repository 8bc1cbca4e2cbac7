// What the monitoring package costs inside the game's frame: a recorded value, the frame update, a rate-limit
// decision, and the encoding of a batch of records beside the same document built with nlohmann/json.
#include <nlohmann/json.hpp>

#include <iterator>
#include <string_view>
#include <vector>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/apm_package.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/common/rate_limiter.h"
#include "vuvodez/apm/dorix.h"
#include "vuvodez/apm/reporter/otlp_http.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::bench {
namespace {

constexpr int kRecords = 200;

// A started package with a role in the game.
void start_package(BenchGame& game) {
  Sdk& sdk = game.sdk();
  sdk.use<ApmPackage>();
  sdk.use<Apm>().init();
  game.world().settle();
  sdk.use<Topics>().publish(topic::quarvel::SET_PLAYER_INFO, map({{"player_id", 1}, {"server_id", 2}}));
  game.silence_host();
}

// `tables` label tables for a histogram and as many for a counter, side by side, each with one of four label
// sets, never the same set twice in a row.
std::vector<Value> metric_labels(size_t tables) {
  constexpr std::string_view kServices[] = {"role.get", "role.set", "bag.list", "mail.read"};
  std::vector<Value> labels;
  for (size_t i = 0; labels.size() < 2 * tables; ++i) {
    const std::string_view service = kServices[i % std::size(kServices)];
    labels.push_back(map({{"rc", "0"}, {"svc", service}, {"succ", 1}}));
    labels.push_back(map({{"api", service}, {"rc", 500}, {"srv", "game"}}));
  }
  return labels;
}

// The least that a lookup with labels read must do, beside it: read every key and value of the same tables
// (two words and a size of each text, a whole number as it stands) and fold them together. It leaves out the
// hash, the probe, the confirmation of the member and the recording, which are the package's own way of
// finding the series. What it keeps is required: a group keeps one series for each distinct label set, so a
// table that it does not know must be read whole, every key and every value, before its series is known.
uint64_t read_every_label(const Value& labels) {
  uint64_t folded = 0;
  labels.all_text_entries([&folded](const Value& key, const Value& value) {
    const TextWords key_words = key.text_words();
    folded += key_words.first ^ key_words.last ^ key_words.size;
    if (value.is_text()) {
      const TextWords value_words = value.text_words();
      folded += value_words.first ^ value_words.last ^ value_words.size;
    } else {
      folded += static_cast<uint64_t>(value.integer_or(0));
    }
    return true;
  });
  return folded;
}

// Reads the labels of the tables two at a time, in the order in which the lookups take them.
auto label_reader(const std::vector<Value>& labels) {
  return [&labels, next = size_t{0}]() mutable {
    benchmark::DoNotOptimize(read_every_label(labels[next]));
    benchmark::DoNotOptimize(read_every_label(labels[next + 1]));
    next = (next + 2) & (labels.size() - 1);
  };
}

// Turns of about a hundred microseconds.
constexpr int64_t kLookupTurn = 4096;

// A counter and a histogram value, each recorded with one of four label sets that already exist, through
// `tables` label tables apiece (a power of two) in turn, never the same set twice in a row. Beside its floor,
// the lookups are timed in turns with the floor's reading of the same tables.
void record_metrics(benchmark::State& state, size_t tables, bool beside_floor = false) {
  BenchGame game(Os::kAndroid);
  Sdk& sdk = game.sdk();
  const std::shared_ptr<AggregateGroup> group = sdk.use<Metrics>().new_aggregate_group("calls");
  const std::shared_ptr<CounterGroup> counters = sdk.use<Metrics>().new_counter_group("failures");
  const std::vector<Value> labels = metric_labels(tables);
  for (size_t i = 0; i < labels.size(); i += 2) {
    group->update(1, labels[i]);
    counters->inc(1, labels[i + 1]);
  }
  const size_t last = labels.size() - 1;
  size_t next = 0;
  const auto lookup = [&] {
    group->update(12.5, labels[next]);
    counters->inc(1, labels[next + 1]);
    next = (next + 2) & last;
  };
  if (beside_floor) return measure_pair(state, kLookupTurn, lookup, label_reader(labels));
  measure(state, lookup);
}

// A game that keeps its label tables.
void apm_metric(benchmark::State& state) { record_metrics(state, 4); }
BENCHMARK(apm_metric)->Repetitions(kRepetitions);

// More tables than a group keeps in mind, as a game pays that builds a table for each call (the building not
// counted): every lookup reads the labels.
void apm_metric_read_labels(benchmark::State& state) { record_metrics(state, 16, true); }
BENCHMARK(apm_metric_read_labels)->UseManualTime()->Repetitions(kRepetitions);

void apm_metric_read_floor(benchmark::State& state) {
  const std::vector<Value> labels = metric_labels(16);
  measure(state, label_reader(labels));
}
BENCHMARK(apm_metric_read_floor)->Repetitions(kRepetitions);

void apm_metric_held(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  Sdk& sdk = game.sdk();
  const std::shared_ptr<Aggregate> aggregate = sdk.use<Metrics>().new_aggregate("cost");
  const std::shared_ptr<Counter> counter = sdk.use<Metrics>().new_counter("frames");
  measure(state, [&] {
    aggregate->update(12.5);
    counter->inc();
  });
}
BENCHMARK(apm_metric_held)->Repetitions(kRepetitions);

void apm_frame(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  start_package(game);
  Dorix& dorix = game.sdk().use<Dorix>();
  const Value dt = 0.016;
  measure(state, [&] { dorix.engine_stats_update_delta_time(dt); });
}
BENCHMARK(apm_frame)->Repetitions(kRepetitions);

void apm_limit(benchmark::State& state) {
  TokenBucket bucket(-1, 100);
  TokenBucket limited(1e9, 1e12);
  int64_t now = 1'700'000'000'000;
  measure(state, [&] {
    benchmark::DoNotOptimize(bucket.allow_n(now, 1));
    benchmark::DoNotOptimize(limited.allow_n(++now, 1));
  });
}
BENCHMARK(apm_limit)->Repetitions(kRepetitions);

Value metric_records() {
  const Value records = list();
  for (int i = 0; i < kRecords; ++i) {
    records.push(
        map({{"type", "apm_stats"},
             {"timestamp", int64_t{1'700'000'000'000} + i},
             {"attributes", map({{"scene", "town"}, {"event_name", "tick"}})},
             {"body", map({{"app_cpu", 6.5}, {"app_mem", 488.28}, {"eng_fps", 59}, {"apm_count_log", i}})}}));
  }
  return records;
}

Value resource() {
  const Value labels = map();
  for (int i = 0; i < 40; ++i) labels.set(concat("label_", i), concat("value_", i));
  labels.set("token", "bench-token");
  return labels;
}

void otlp_encode(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  OtlpHttp& otlp = game.sdk().use<OtlpHttp>();
  const Value labels = resource();
  const Value records = metric_records();
  measure(state, [&] { benchmark::DoNotOptimize(otlp.build_otlp_logs_v2(labels, records)); });
}
BENCHMARK(otlp_encode)->Repetitions(kRepetitions);

nlohmann::json key_values(const Value& values) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [key, value] : values.entries()) {
    nlohmann::json typed;
    if (value.is_text()) {
      typed["stringValue"] = value.text();
    } else {
      typed["doubleValue"] = value.number_or(0);
    }
    out.push_back({{"key", key.text()}, {"value", typed}});
  }
  return out;
}

// The same document, resource included, built and dumped with nlohmann/json at each call.
void yardstick_otlp_encode(benchmark::State& state) {
  const Value labels = resource();
  const Value records = metric_records();
  measure(state, [&] {
    nlohmann::json logs = nlohmann::json::array();
    int64_t sequence = 0;
    for (const Value& record : records.items()) {
      logs.push_back({{"name", record["type"].text()},
                      {"timeUnixNano", std::to_string(record["timestamp"].integer_or(0)) +
                                           std::to_string(1'000'000 + ++sequence).substr(1)},
                      {"attributes", key_values(record["attributes"])},
                      {"body", {{"kvlistValue", {{"values", key_values(record["body"])}}}}}});
    }
    nlohmann::json document = {
        {"resourceLogs",
         {{{"resource", {{"attributes", key_values(labels)}}},
           {"instrumentationLibraryLogs",
            {{{"logs", logs}, {"instrumentationLibrary", nlohmann::json::object()}}}}}}}};
    benchmark::DoNotOptimize(document.dump());
  });
}
BENCHMARK(yardstick_otlp_encode)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
