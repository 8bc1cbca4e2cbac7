// Friend lookups among many cached friends, and profile lookups by scene from the cache.
#include "bench/bench_game.h"
#include "bench/measure.h"
#include "vuvodez/core/text.h"
#include "vuvodez/friend/friend_cache.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"

namespace vuvodez::bench {
namespace {

// Fills the caches of a fresh game through their own methods and then times single lookups with
// measure. Ids are "player-" and a number in both benchmarks, so a lookup can rebuild or pick an
// id that was added before. The friend lookup repeats one id, while the profile lookup walks
// through all of them.
constexpr int kFriends = 2000;
constexpr int kProfiles = 1000;

void friend_lookup(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.silence_host();
  FriendCache& cache = game.sdk().use<FriendCache>();
  Value ids = list();
  for (int i = 0; i < kFriends; ++i) ids.push(concat("player-", i));
  cache.add_friend_ids(ids, "friend");
  // "player-1000", from the middle of the list. It and rtype are made before the timing, so
  // allocations counted there come from the lookup.
  const Value wanted = ids.at(kFriends / 2);
  const Value rtype = "friend";
  measure(state, [&] { benchmark::DoNotOptimize(cache.is_friend_id(wanted, rtype)); });
}
BENCHMARK(friend_lookup)->Repetitions(kRepetitions);

void profile_lookup_by_scene(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  game.silence_host();
  Sdk& sdk = game.sdk();
  sdk.use<PlayerInfoScene>().set_scene_info(
      "chat", map({{"player_id", true}, {"player_info", map({{"name", true}, {"level", true}})}}), false,
      "h");
  PlayerInfoCache& cache = sdk.use<PlayerInfoCache>();
  for (int i = 0; i < kProfiles; ++i) {
    const std::string id = concat("player-", i);
    cache.add_player_info(id,
                          map({{"player_id", id},
                               {"account", "a"},
                               {"update_time", i + 1},
                               {"player_info", map({{"name", id}, {"level", i}, {"bio", "x"}})}}),
                          "user_info_http", "chat");
  }
  int next = 0;
  // The id is built within the timed work and is part of the figure. The warm-up call takes
  // player-0, the timed ones go on from player-1, and after player-999 the remainder starts again
  // at 0.
  measure(state, [&] {
    benchmark::DoNotOptimize(cache.get_player_info(concat("player-", next++ % kProfiles), "chat"));
  });
}
BENCHMARK(profile_lookup_by_scene)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
