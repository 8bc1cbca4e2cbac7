// A badge push into a large tree, and the new tree that the host is then handed.
#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/core/text.h"

namespace vuvodez::bench {
namespace {

// A root with groups of ten leaves, `nodes` in all; one leaf in ten is lit.
Value tree_record(int64_t nodes) {
  const Value groups = list();
  int64_t made = 1;
  for (int64_t group = 0; made < nodes; ++group) {
    const Value leaves = list();
    ++made;
    for (int leaf = 0; leaf < 9 && made < nodes; ++leaf, ++made) {
      leaves.push(map({{"node_id", concat("n", made)}, {"is_activated", leaf == 0}}));
    }
    groups.push(map({{"node_id", concat("g", group)}, {"is_activated", true}, {"children", leaves}}));
  }
  return map({{"app_id", "box"},
              {"tree_id", "main"},
              {"cache_ttl", 300},
              {"tree_info", map({{"node_id", "root"}, {"is_activated", true}, {"children", groups}})}});
}

void badge_tree(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.start();
  game.log_in();
  game.silence_host();
  game.sdk().use<BadgeManager>().init();
  const Value header = map({{"destination", "badge"}});
  const Value push = map({{"event", "badge_change"}, {"event_msg", tree_record(state.range(0))}});
  ChatPushDispatcher& dispatcher = game.sdk().use<ChatPushDispatcher>();
  measure_own_time(state,
                   [&] { return game.library_time([&] { dispatcher.handle_message(header, push); }); });
}
BENCHMARK(badge_tree)->Arg(100)->Arg(1000)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
