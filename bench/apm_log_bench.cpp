// What the game's structured logging costs in its frame: a call below the logger's level, a call before the
// package runs, and a formatted call that reaches the cloud bucket and the store, whose full log queue
// leaves for the ingester every 200 records.
#include <functional>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/core/host_names.h"

namespace vuvodez::bench {
namespace {

void apm_log_closed(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.sdk().use<Apm>().init();
  game.world().settle();
  game.silence_host();
  ApmLog& log = game.sdk().use<ApmLog>();
  const Value args[] = {"frame", 16, 2.5};
  measure(state, [&] { benchmark::DoNotOptimize(log.Info(Args(args, 3))); });
}
BENCHMARK(apm_log_closed)->Repetitions(kRepetitions);

void apm_log_off(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  ApmLog& log = game.sdk().use<ApmLog>();
  const Value args[] = {"frame", 16, 2.5};
  measure(state, [&] { benchmark::DoNotOptimize(log.Error(Args(args, 3))); });
}
BENCHMARK(apm_log_off)->Repetitions(kRepetitions);

void apm_log_cloud(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  Sdk& sdk = game.sdk();
  sdk.host().remove(host_names::kJsonBinding);
  sdk.use<Apm>().init();
  game.world().settle();
  game.silence_host();
  Configurator& config = sdk.use<Configurator>();
  config.set(CATEGORY_LOG, "bucket", "cloud");
  config.set(CATEGORY_LOG, "rate_limit", -1);  // Every record passes, so each call does the whole work.
  ApmLog& log = sdk.use<ApmLog>();
  const Value args[] = {"frame %d took %.2f ms in %s", 1200, 16.25, "battle"};
  // A turn fills the log queue once, so that every turn carries one report of the queue.
  constexpr int64_t kTurn = 200;
  const auto turn = [&] {
    for (int64_t i = 0; i < kTurn; ++i) log.Errorf(Args(args, 4));
  };
  // Warms the heap and the queue's room before the first turn counts.
  for (int i = 0; i < 3; ++i) turn();
  std::function<void()> function = [] {};
  // The library's share: the store's reports of full queues count, the host's transfers do not.
  measure_turns(
      state, kTurn, [&] { return game.library_time(turn); }, empty_call_of(function));
}
BENCHMARK(apm_log_cloud)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
