// Runs the benchmarks and holds their figures against the goals. Every ratio comes from this one run, of
// medians of repetitions that ran interleaved in random order. A figure beside its counter "yardstick" was
// timed in turns with it within each repetition (see measure_pair and measure_turns), and a counter "ratio"
// is that of two works timed in alternating turns within each repetition (see paired_ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/heap.h"

namespace vuvodez::bench {
namespace {

// Prints as usual, and keeps each benchmark's seconds per iteration and its counters, repetition by
// repetition.
class Results final : public benchmark::ConsoleReporter {
 public:
  // OO_None asks for neither colour nor tabular counters.
  Results() : ConsoleReporter(OO_None) {}

  // The library calls this as benchmarks finish, and figures from separate calls add up under the
  // same name, so the medians are complete once RunSpecifiedBenchmarks has returned.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the library also reports aggregates such as the mean and the standard
      // deviation. Taken in as samples, they would distort the median. A run without iterations
      // would divide by zero below.
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      // Put together from the function's name and its arguments, as in "idle_tick" or
      // "json_decode/5000". The library's full name also carries suffixes for repetitions and
      // manual time, and the lookups in goals_of would not match it.
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      // The accumulated time is in seconds over all iterations. For a benchmark registered with
      // UseManualTime it is the sum of what SetIterationTime was given, so a yardstick's turns
      // stay out of it.
      figures_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      // Counters share the map under keys such as "idle_tick:allocations". The library has already
      // averaged those marked kAvgIterations by now, so they need no division here.
      for (const auto& [counter, value] : run.counters) figures_[name + ':' + counter].push_back(value);
    }
  }

  // The median of the repetitions; NaN for a benchmark that did not run.
  double operator[](const std::string& name) const {
    // NaN passes through every division in goals_of, so a ratio with a missing side becomes NaN as
    // well and print_goals drops its row.
    const auto found = figures_.find(name);
    if (found == figures_.end()) return NAN;
    // A copy, because nth_element reorders what it works on and this method is const. An entry is
    // created by its first push_back, so the list is not empty.
    std::vector<double> figures = found->second;
    const auto middle = figures.begin() + static_cast<std::ptrdiff_t>(figures.size() / 2);
    // Puts the middle figure where sorting would, with nothing larger before it. Of nine
    // repetitions that is the fifth smallest.
    std::nth_element(figures.begin(), middle, figures.end());
    if (figures.size() % 2 != 0) return *middle;
    // For an even count the lower middle figure is the largest of those before the upper one. From
    // 4, 1, 3, 2 the upper is 3 and the lower 2, which gives 2.5.
    return (*middle + *std::max_element(figures.begin(), middle)) / 2;
  }

 private:
  // Keyed by benchmark name, or by name, colon and counter, with one figure for each repetition
  // kept.
  std::map<std::string, std::vector<double>> figures_;
};

// One printed row. Several rows may share a name, and the unit tells them apart. The limit is an
// upper bound that the figure may reach.
struct Goal {
  const char* name;
  double figure;
  double limit;  // kNoGoal for a figure that is shown only so that earlier runs can be read beside it.
  const char* unit;
};
// NaN compares unequal even to itself, so a row without a goal has to be found with std::isnan and
// not with ==.
constexpr double kNoGoal = NAN;

// Turns the medians into rows. Most figures are ratios of two medians, so they carry over between
// machines better than bare times do.
std::vector<Goal> goals_of(const Results& r) {
  constexpr double kKibibyte = 1024, kNoise = 1.1;
  // How much the cost per item rises from 500 to 50,000 items, where 1 means linear. If 500 take 1
  // ms and 50,000 take 150 ms, that is 150 / 100 = 1.5, just within a limit of 1.5.
  const auto growth = [&r](const std::string& name) { return r[name + "/50000"] / r[name + "/500"] / 100; };
  // A limit of 0 on allocations fails as soon as the median is above zero. Where sizes are
  // compared without growth, the last divisor is the ratio of the sizes and must change with them:
  // 4194304 / 65536 is 64, and 10000 / 100 is 100.
  return {
      {"idle_tick", r["idle_tick"] / r["idle_tick:yardstick"], 20, "x an empty call"},
      {"idle_tick", r["idle_tick:allocations"], 0, "allocations"},
      {"closed_log", r["closed_log"] / r["closed_log:yardstick"], 5, "x an empty call"},
      {"closed_log", r["closed_log:allocations"], 0, "allocations"},
      {"publish", r["publish"] / r["publish:yardstick"], 10, "x 8 empty calls"},
      {"publish", r["publish:allocations"], 0, "allocations"},
      {"bridge_call", r["bridge_call/0"] / r["bridge_call/0:yardstick"], 0.85, "x nlohmann/json"},
      {"bridge_call", r["bridge_call/100"] / r["bridge_call/100:yardstick"], kNoise,
       "x with a 100 KB record"},
      {"native_call", r["native_call"] / r["native_call:yardstick"], 1.1, "x bridge_call"},
      {"json_decode", r["json_decode/5000"] / r["yardstick_decode"], 0.35, "x nlohmann/json"},
      {"json_decode", r["json_decode/5000"] / r["yardstick_rapidjson_decode"], 1.5, "x RapidJSON's DOM"},
      {"json_decode", growth("json_decode"), 1.5, "x per record, 500 to 50,000"},
      {"json_decode", growth("json_decode_map"), 1.5, "x per key, 500 to 50,000"},
      {"json_encode", r["json_encode/5000"] / r["yardstick_encode"], 0.45, "x nlohmann/json"},
      {"json_encode", r["json_encode/5000"] / r["yardstick_rapidjson_encode"], 1, "x RapidJSON's DOM"},
      {"json_encode", r["json_encode_growth:ratio"], 1.5, "x per record, 500 to 50,000"},
      {"json_encode", growth("json_encode_map"), 1.5, "x per key, 500 to 50,000"},
      {"signed_post", r["signed_post"] / r["loopback_round_trip"], 0.5, "x a loopback round trip"},
      {"start_up", r["start_up"] / r["yardstick_decode"], 1, "x nlohmann/json on 5,000 records"},
      {"friend_lookup", r["friend_lookup"] / r["empty_call"], 10, "x an empty call"},
      {"friend_lookup", r["friend_lookup:allocations"], 0, "allocations"},
      {"cloud_call", r["cloud_call_paired:ratio"], 2, "x the least it must do"},
      {"cloud_call", r["cloud_call"] / r["cloud_call_floor"], kNoGoal, "x the least it must do, apart"},
      {"cloud_call", r["cloud_call"] / r["bridge_call/0"], kNoGoal, "x bridge_call"},
      {"cloud_call", r["cloud_call_floor"] / r["bridge_call/0"], kNoGoal, "x bridge_call, least it must do"},
      {"cloud_idle", r["cloud_idle:allocations"], 0, "allocations"},
      {"cloud_state", r["cloud_state"] / r["cloud_state:yardstick"], 10, "x an empty call"},
      {"cloud_state", r["cloud_state:allocations"], 0, "allocations"},
      {"cloud_state", r["cloud_transition"] / r["cloud_transition:yardstick"], 10,
       "x an empty call, a transition"},
      {"cloud_state", r["cloud_transition:allocations"], 0, "allocations, a transition"},
      {"chat_frame", r["chat_frame_paired:ratio"], 1.3, "x zlib's deflate and inflate"},
      {"chat_frames_burst", r["chat_frames_burst/10000"] / r["chat_frames_burst/100"] / 100, 1.5,
       "x per frame, 100 to 10,000"},
      {"chat_frames_burst", r["chat_big_frame/4194304"] / r["chat_big_frame/65536"] / 64, 1.5,
       "x per byte, 64 KB to 4 MB"},
      {"word_filter", r["word_filter:ratio"], 1.5, "x with 10,000 words"},
      {"word_filter", r["word_filter_long_text:ratio"], 1.5, "x per letter, 1,000 to 100,000"},
      {"chat_idle", r["chat_idle:allocations"], 0, "allocations"},
      {"chat_heap", std::max(r["chat_heap/100:bytes"], r["chat_heap/0:bytes"]) / kKibibyte, 64,
       "KiB kept by 10,000 more messages, paced or in a burst"},
      {"session_messages", r["session_messages:ratio"], 1.5, "x per message, 100 to 10,000"},
      {"badge_tree", r["badge_tree_growth:ratio"], 1.5, "x per node, 100 to 1,000"},
      {"badge_tree", r["badge_tree/1000"] / r["badge_tree/100"] / 10, kNoGoal,
       "x per node, 100 to 1,000, apart"},
      {"startup_current", r["startup_current/1000"] / r["startup_current/10"] / 100, 1.5,
       "x per resource, 10 to 1,000"},
      {"heap_after_login", r["heap_after_login:bytes"] / kKibibyte, 1024, "KiB"},
      {"heap_growth", r["heap_growth:bytes"] / kKibibyte, 64, "KiB"},
      {"download_list", r["download_list/5000"] / r["download_list_floor/5000"], 2, "x the least it must do"},
      {"download_list", growth("download_list") / growth("download_list_floor"), 1.2,
       "x the least one's growth per file"},
      {"download_list", growth("download_list"), kNoGoal, "x per file, 500 to 50,000"},
      {"download_list", r["download_list/5000"] / r["download_list_floor_prewritten/5000"], kNoGoal,
       "x the least, its files written beforehand"},
      {"download_list", r["download_list/5000"] / r["decode_download_list/5000"], kNoGoal,
       "x decoding its JSON"},
      {"download_list", r["download_list/5000:file_calls"], kNoGoal, "calls on the disk a file"},
      {"download_list", r["download_list_floor/5000:file_calls"], kNoGoal,
       "calls on the disk a file, the least one's"},
      {"resume_check", r["resume_check_paired/10000:ratio"], 2, "x the least it must do"},
      {"resume_check", r["resume_check/10000"] / r["resume_check_floor/10000"], kNoGoal,
       "x the least it must do, apart"},
      {"resume_check", r["resume_check/10000"] / r["decode_md5_history/10000"], kNoGoal,
       "x decoding its MD5 history"},
      {"resume_check", r["resume_check/10000:file_calls"], kNoGoal, "calls on the disk a file"},
      {"resume_check", r["resume_check_floor/10000:file_calls"], kNoGoal,
       "calls on the disk a file, the least one's"},
      {"file_list_diff", growth("file_list_diff"), 1.5, "x per entry, 500 to 50,000"},
      {"file_list_diff", r["file_list_diff/50000"] / r["decode_two_index_files/50000"], 2, "x decoding both"},
      {"apm_metric", r["apm_metric"] / (2 * r["empty_call"]), 10, "x an empty call"},
      {"apm_metric", r["apm_metric:allocations"], 0, "allocations"},
      {"apm_metric", r["apm_metric_held"] / r["empty_call"], 10, "x an empty call, a held series"},
      {"apm_metric", r["apm_metric_read_labels"] / r["apm_metric_read_labels:yardstick"], 1.75,
       "x its floor, labels read"},
      {"apm_metric", r["apm_metric_read_labels"] / (2 * r["empty_call"]), kNoGoal,
       "x an empty call, labels read"},
      {"apm_metric", r["apm_metric_read_labels:allocations"], 0, "allocations, labels read"},
      {"apm_metric", r["apm_metric_read_floor"] / (2 * r["empty_call"]), kNoGoal,
       "x an empty call, least it must do"},
      {"apm_frame", r["apm_frame"] / r["empty_call"], 10, "x an empty call"},
      {"apm_frame", r["apm_frame:allocations"], 0, "allocations"},
      {"apm_limit", r["apm_limit"] / (2 * r["empty_call"]), 5, "x an empty call"},
      {"apm_limit", r["apm_limit:allocations"], 0, "allocations"},
      {"apm_log_closed", r["apm_log_closed"] / r["empty_call"], 5, "x an empty call"},
      {"apm_log_closed", r["apm_log_closed:allocations"], 0, "allocations"},
      {"apm_log_closed", r["apm_log_off"] / r["empty_call"], 5, "x an empty call, before the start-up"},
      {"apm_log_closed", r["apm_log_off:allocations"], 0, "allocations, before the start-up"},
      {"apm_log_cloud", r["apm_log_cloud"] / r["apm_log_cloud:yardstick"], 2000, "x an empty call"},
      {"otlp_encode", r["otlp_encode"] / r["yardstick_otlp_encode"], 0.5, "x nlohmann/json"},
      {"download_heap", r["download_heap:bytes"] / kKibibyte, 1024, "KiB of heap for 1 GiB"},
      {"self_update_heap", r["self_update_heap:bytes"] / kKibibyte, 1024, "KiB of heap for 64 MiB"},
  };
}

void print_goals(const Results& results) {
  std::puts("");
  for (const Goal& goal : goals_of(results)) {
    // Lets a run narrowed by a filter print just the rows whose benchmarks took part.
    if (std::isnan(goal.figure)) continue;
    // Must come before the verdict below: a comparison with a NaN limit is false and would print
    // "short".
    if (std::isnan(goal.limit)) {
      std::printf("%-17s %8.2f %s\n", goal.name, goal.figure, goal.unit);
      continue;
    }
    // The comparison includes the limit, without which a row that allows 0 allocations could not
    // pass. A "short" is printed and leaves the exit code as it is.
    std::printf("%-17s %8.2f %-33s goal <= %-5g %s\n", goal.name, goal.figure, goal.unit, goal.limit,
                goal.figure <= goal.limit ? "ok" : "short");
  }
}

}  // namespace
}  // namespace vuvodez::bench

// Prepares the options and the heap, runs the benchmarks and prints the goals last, since a ratio
// may need benchmarks that finish far apart.
int main(int argc, char** argv) {
  // A copy that can grow, as the array passed to main cannot.
  std::vector<char*> args(argv, argv + argc);
  // Each of the nine repetitions of a row runs for at least a tenth of a second, not the library's half: the
  // steadiness of a ratio comes from the medians of nine repetitions interleaved with the others, and the
  // shorter turns save minutes of a whole run. An option given on the command line comes later and counts.
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  std::string repetition_time = "--benchmark_min_time=0.1";
  // Goes in after the program's name and ahead of the user's own options. The vector holds bare
  // pointers into the two strings, which therefore have to live as long as the arguments are read.
  args.insert(args.begin() + 1, {interleaved.data(), repetition_time.data()});
  // Taken after the insertion, which may move the vector's storage.
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  // Initialize removes the options it knows from the arguments, so whatever is left beyond the
  // program's name is a mistake and ends the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  // Comes before the first benchmark, so that all of them run under the same allocator thresholds.
  vuvodez::bench::settle_heap();
  vuvodez::bench::Results results;
  benchmark::RunSpecifiedBenchmarks(&results);
  vuvodez::bench::print_goals(results);
}
