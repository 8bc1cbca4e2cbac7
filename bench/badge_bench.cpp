// A badge push into a large tree, and the new tree that the host is then handed.
#include <functional>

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

// A game with badges on, into which a tree of `nodes` nodes is pushed, its time the library's.
class BadgePush {
 public:
  explicit BadgePush(int64_t nodes)
      : push_(map({{"event", "badge_change"}, {"event_msg", tree_record(nodes)}})) {
    game_.start();
    game_.log_in();
    game_.silence_host();
    game_.sdk().use<BadgeManager>().init();
  }

  Seconds operator()() {
    ChatPushDispatcher& dispatcher = game_.sdk().use<ChatPushDispatcher>();
    return game_.library_time([&] { dispatcher.handle_message(header_, push_); });
  }

 private:
  BenchGame game_{Os::kAndroid};
  const Value header_ = map({{"destination", "badge"}});
  const Value push_;
};

void badge_tree(benchmark::State& state) {
  BadgePush push(state.range(0));
  measure_own_time(state, std::ref(push));
}
BENCHMARK(badge_tree)->Arg(100)->Arg(1000)->UseManualTime()->Repetitions(kRepetitions);

// A push of 1,000 nodes and ten of 100 in alternating turns, each in a game of its own; "ratio" is the time
// of the first over that of the second, the growth of the cost of a node.
void badge_tree_growth(benchmark::State& state) {
  BadgePush large(1000), small(100);
  state.counters["ratio"] = paired_ratio(state, large, 1, small, 10);
}
BENCHMARK(badge_tree_growth)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
