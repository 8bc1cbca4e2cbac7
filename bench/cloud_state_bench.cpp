// What cloud play pays to be asked for its state, and for one move of a business machine.
#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/cloud_game/cloud_biz_base.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"

namespace vuvodez::bench {
namespace {

void cloud_state(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.start();
  game.silence_host();
  CloudGameFacade& facade = game.sdk().use<CloudGameFacade>();
  measure(state, [&] { benchmark::DoNotOptimize(facade.get_cloud_state_info()); });
}
BENCHMARK(cloud_state)->Repetitions(kRepetitions);

// Two states that each event moves between, with an entry hook that records and tells no listener.
void cloud_transition(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.start();
  game.silence_host();
  BizMachine machine(game.sdk(), "bench");
  StateMachine& inner = machine.build({.initial = "a", .events = {{"flip", "a"}, {"flip", "b"}}});
  for (const std::string_view name : {"a", "b"}) {
    inner.on_enter(name, [&machine, name](const std::string&, Args) {
      machine.set_state(name);
      machine.listeners().notify(machine.record());
    });
  }
  const auto flip = [&] { machine.transition_to(machine.current() == "a" ? "b" : "a"); };
  flip();  // Each state has been entered once before the count starts.
  measure(state, flip);
}
BENCHMARK(cloud_transition)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
