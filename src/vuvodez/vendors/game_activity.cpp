#include "vuvodez/vendors/game_activity.h"

#include <string>

#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

void start_game_activity(Sdk& sdk, std::string_view channel, const Value& record, bool is_gateway_inited,
                         std::string_view log_tag, std::string_view failure_text) {
  Zuvoze& bridge = sdk.use<Zuvoze>();
  if (is_gateway_inited) {
    bridge.sync_call(channel, "SYNC_START_GAME", record);
    return;
  }
  // The gateway's listener, which this replaces, is not needed again once the game starts.
  bridge.register_init_listener(Zuvoze::kAll,
                                [&sdk, channel = std::string(channel), record, tag = std::string(log_tag),
                                 failure = std::string(failure_text)](bool succ) {
                                  if (!succ) return sdk.use<Log>().warn(tag, failure);
                                  sdk.use<Zuvoze>().sync_call(channel, "SYNC_START_GAME", record);
                                });
  bridge.init(Zuvoze::kAll, map());
}

}  // namespace vuvodez
