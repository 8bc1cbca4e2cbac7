// How the cloud vendor watches a running stream: figures at a bounded rate, the last quality record, the
// weak-network prompt, and the picture quality.
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_cloud_game#";
constexpr int64_t kInfoStatInterval = 60;
constexpr int64_t kPromptInterval = 10;
constexpr int kNoLevel = -1;

bool is_poor(const Value& level) { return level == 0 || level == 1; }

}  // namespace

void CloudGameVendor::on_cg_info(const Value& body) {
  if (!is_phone_side()) return;
  const double bit_rate = body["bit_rate"].number_or(0);
  const double delay = body["network_delay"].number_or(0);
  const double cost = body["network_cost"].number_or(0);
  if (!(bit_rate > 0 && delay > 0 && cost > 0)) return;
  const int64_t now = sdk().wall_time();
  if (now - last_info_stat_ < kInfoStatInterval) return;
  last_info_stat_ = now;
  use<CloudStat>().stat_action("mini_client_cg_info", download_finished_ ? "finish" : "downloading", true,
                               map({{"network_delay", floor_to_integer(delay)},
                                    {"bit_rate", floor_to_integer(bit_rate)},
                                    {"network_cost", floor_to_integer(cost)}}));
}

void CloudGameVendor::on_network_quality(const Value& body) {
  const Value level = body[NETWORK_QUALITY::NETWORK_QUALITY_KEY];
  if (is_poor(level)) {
    const Value last = last_quality_[NETWORK_QUALITY::NETWORK_QUALITY_KEY];
    const int64_t now = sdk().wall_time();
    const bool was_poor = is_poor(last);
    const bool prompt = !was_poor || (last_prompt_ && now - *last_prompt_ > kPromptInterval);
    if (prompt) {
      last_prompt_ = now;
      use<CloudManager>().cloud_network_quality_low();
    }
  }
  last_quality_ = body;
}

void CloudGameVendor::on_native_stat(const Value& body) {
  if (!body["event"].truthy()) return use<Log>().debug(kTag, "native statistic without an event");
  use<CloudStat>().stat_action(body["event"]);
}

void CloudGameVendor::change_quality_level(const Value& level, Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_CHANGE_QUALITY_LEVEL", map({{"quality_level", level}}),
                                    {}, [this, level, cb](bool succ) {
                                      if (succ) {
                                        cb(true, level);
                                        return;
                                      }
                                      const Value current =
                                          last_quality_[NETWORK_QUALITY::NETWORK_QUALITY_KEY];
                                      cb(false, current.or_if_nil(kNoLevel));
                                    });
}

void CloudGameVendor::change_native_network_quality_visible(bool is_show) {
  cloud_sync_call("SYNC_NETWORK_QUALITY_VISIBLE", map({{"visible", is_show}}));
}

}  // namespace vuvodez
