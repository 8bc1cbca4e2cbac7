// What a game pays every frame.
#include <functional>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::bench {
namespace {

// Turns of about 20 to 100 microseconds.
constexpr int64_t kFrameTurn = 4096;

// Gives the plain cost of one call through std::function. goals_of divides friend_lookup and
// several apm figures by it, though it runs as a benchmark of its own and not in turns with them.
void empty_call(benchmark::State& state) {
  std::function<void()> function = [] {};
  measure(state, empty_call_of(function));
}
BENCHMARK(empty_call)->Repetitions(kRepetitions);

void idle_tick(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.start();
  game.silence_host();
  Sdk& sdk = game.sdk();
  std::function<void()> function = [] {};
  // The lookup through sdk.use is inside the timed work, so the figure covers finding HostCalls as
  // well as its tick.
  measure_pair(
      state, kFrameTurn, [&] { benchmark::DoNotOptimize(sdk.use<HostCalls>().tick()); },
      empty_call_of(function));
}
BENCHMARK(idle_tick)->UseManualTime()->Repetitions(kRepetitions);

void closed_log(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  Sdk& sdk = game.sdk();
  sdk.use<Log>().open_log_with_config(map({{"is_console", true}, {"level", "warn"}}));
  // Built once ahead of the timing, so that neither its cost nor its allocations count against the
  // log call.
  const Value record = map({{"code", 0}});
  std::function<void()> function = [] {};
  measure_pair(
      state, kFrameTurn, [&] { sdk.use<Log>().debug("base#bench", "reply ", 200, record); },
      empty_call_of(function));
}
BENCHMARK(closed_log)->UseManualTime()->Repetitions(kRepetitions);

// Times one publish to eight subscribers against eight empty calls, so the ratio stays per
// subscriber: the limit of 10 allows one publish the time of 80 empty calls.
void publish(benchmark::State& state) {
  constexpr int kSubscribers = 8;
  BenchGame game(Os::kAndroid);
  Sdk& sdk = game.sdk();
  for (int i = 0; i < kSubscribers; ++i) {
    sdk.use<Topics>().subscribe("progress",
                                [](bool is_done, int64_t bytes) { benchmark::DoNotOptimize(bytes); });
  }
  std::function<void()> function = [] {};
  const auto empty_call = empty_call_of(function);
  measure_pair(
      state, kFrameTurn, [&] { sdk.use<Topics>().publish("progress", false, 4096); },
      [&] {
        for (int i = 0; i < kSubscribers; ++i) empty_call();
      });
}
BENCHMARK(publish)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
