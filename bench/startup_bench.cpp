// A start-up update whose every resource is current: one configuration query, no download, nothing
// written. Its cost per resource should stay flat from ten resources to a thousand.
#include "bench/bench_game.h"
#include "bench/measure.h"
#include "sandbox/backend/config_center_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/startup/startup_res_manager.h"

namespace vuvodez::bench {
namespace {

constexpr std::string_view kNamespace = "game_res";

// The game's files lie in memory: the first check writes every resource's records, each synced, which on a
// disk would make the set-up of a repetition of a thousand resources last seconds, and the checks that count
// write nothing.
void startup_current(benchmark::State& state) {
  BenchGame game(Os::kAndroid, BenchGame::Storage::kMemory);
  game.start();
  const Value published = map();
  const Value entries = list();
  for (int64_t i = 0; i < state.range(0); ++i) {
    const std::string key = concat("res", i);
    published.set(key, map({{"version", "1.0"},
                            {"baseUrl", "https://cdn.example.com/files/res"},
                            {"basePath", "files/res"},
                            {"origin", map({{"folder", key}, {"indexFile", "index.json"}})}}));
    entries.push(map({{"namespace", kNamespace}, {"res_key", key}, {"version", "1.0"}}));
  }
  game.world().backend().service<sandbox::ConfigCenterService>().publish(kNamespace, published);
  StartupResManager& manager = game.sdk().use<StartupResManager>();
  const Value params = map({{"current_res_info_arr", entries}});
  const Value opts = map({{"force_check_update", true}});
  bool succeeded = false;
  const Value listeners =
      map({{"on_startup_update_complete", Callback([&](const Value& ok) { succeeded = ok.is_true(); })}});
  const auto check = [&] {
    succeeded = false;
    const Seconds spent = game.library_time([&] {
      manager.startup_check_update(params, opts, listeners);
      game.world().settle();
    });
    require(succeeded, "the start-up update did not succeed");
    return spent;
  };
  // The first check meets resources that the store does not know yet and writes their records; from the
  // second on, every resource is current.
  check();
  measure_own_time(state, check);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(startup_current)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
