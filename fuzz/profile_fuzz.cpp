// Profile records and scene schemas as a peer sends them: the first line is a schema, the rest a list of
// records that the cache stores, merges and cuts by that scene, and whose versions it deciphers.
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/player/player_info_cache.h"
#include "vuvodez/player/player_info_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const size_t line_end = std::min(input.rest.find('\n'), input.rest.size());
  const Value schema = json::decode(input.rest.substr(0, line_end));
  const Value records = json::decode(input.rest.substr(std::min(line_end + 1, input.rest.size())));
  Sdk& sdk = fuzz::device(input.os).sdk();

  PlayerInfoScene& scenes = sdk.use<PlayerInfoScene>();
  const Value tree = PlayerInfoScene::transform_to_scene_info(schema);
  scenes.set_scene_info("fuzz", tree, schema["selected_all"], "h");
  PlayerInfoCache& cache = sdk.use<PlayerInfoCache>();
  for (const Value& record : records.items()) {
    const Value id = record["player_id"];
    cache.decode_update_time(record);
    scenes.filter_player_info("fuzz", record);
    // An id that is a table or a callback is the caller's Error: the replies and pushes that feed the cache
    // skip such a record before it.
    try {
      cache.add_player_info(id, record, "fuzz", "fuzz");
      cache.add_player_info(id, record, "fuzz");
      cache.update_player_info(id, record);
      cache.async_update_player_info_at_scene(id, record, "fuzz", {});
      cache.get_player_info(id, "fuzz");
    } catch (const Error&) {
    }
  }
  cache.clear();
  return 0;
}
