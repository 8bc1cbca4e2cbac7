// What cloud play pays to be asked for its state, and for one move of a business machine, each timed in turns
// with an empty call.
#include <functional>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_biz_base.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/core/error.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez::bench {
namespace {

constexpr int64_t kTurn = 4096;

// A trial game on a phone, streaming while the full game downloads: the state that the dialogs, the floater
// and every progress report read.
void cloud_state(benchmark::State& state) {
  constexpr int64_t kGameBytes = int64_t{512} << 20;
  BenchGame game(Os::kAndroid);
  game.host()
      .service<sandbox::SamplePackage>()
      .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
      .set("meta",
           map({{"cloud_game_mode", "mobile"}, {"game_product_id", "demo"}, {"resource_type", "game_res"}}));
  game.world().backend().service<sandbox::ConfigCenterService>().publish("mivo_cloud_game",
                                                                         map({{"cloud_sdk_config", map()}}));
  game.start();
  Sdk& sdk = game.sdk();
  sdk.use<CloudApis>().get().set_game_res_info(map({{"size_bytes", kGameBytes}}));
  sdk.use<CloudGameVendor>().init(VendorOptions(map()), {});
  game.world().settle();
  CloudGameFacade& facade = sdk.use<CloudGameFacade>();
  bool started = false;
  facade.start_cloud_game([&started](bool succ) { started = succ; });
  game.world().settle();
  const Value info = facade.get_cloud_state_info();
  require(started && info["connect_state"]["state"] == "connected", "the stream did not start");
  require(info["download_biz_state"]["state"] == "download_with_play", "the download does not run with play");
  require(info["time_limit_state"]["stage"] == "in_experience_time", "the play time is not known");
  game.silence_host();
  std::function<void()> function = [] {};
  measure_pair(
      state, kTurn, [&] { benchmark::DoNotOptimize(facade.get_cloud_state_info()); },
      empty_call_of(function));
}
BENCHMARK(cloud_state)->UseManualTime()->Repetitions(kRepetitions);

// Two states that each event moves between, with an entry hook that records and tells no listener.
void cloud_transition(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.start();
  game.silence_host();
  BizMachine machine(game.sdk(), "bench");
  StateMachine& inner = machine.build({.initial = "a", .events = {{"flip", "a"}, {"flip", "b"}}});
  for (const std::string_view name : {"a", "b"}) {
    inner.on_enter(name, [&machine, text = machine.state_text(name)](const std::string&, Args) {
      machine.set_state_text(text);
      machine.listeners().notify(machine.record());
    });
  }
  // Its callers name the states once, as the hooks do.
  const StateMachine::Target a = inner.target("a"), b = inner.target("b");
  const auto flip = [&] { machine.transition_to(inner.is(a) ? b : a); };
  flip();  // Each state has been entered once before the count starts.
  std::function<void()> function = [] {};
  measure_pair(state, kTurn, flip, empty_call_of(function));
}
BENCHMARK(cloud_transition)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
