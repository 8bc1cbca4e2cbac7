#include "vuvodez/cloud_game/cloud_manager.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"

namespace vuvodez {

bool CloudManager::is_network_available() { return use<CloudAdapter>().is_network_available(); }

Value CloudManager::get_play_config() { return table_or_empty(use<CloudAdapter>().get_play_config()); }

void CloudManager::start_cloud_game(Callback cb, const Value& ex_params) {
  use<CloudAdapter>().run_cloud_game(std::move(cb), ex_params);
}

void CloudManager::stop_game(Callback cb) { use<CloudAdapter>().stop_cloud_game(std::move(cb)); }

void CloudManager::init_sdk(Callback cb) {
  // TODO(cloud_flow): a self-started app's own start-up for cloud play.
  if (use<CloudConfig>().SelfStart) {
    cb(false, -1, "the self-started start-up is not built");
    return;
  }
  cb(true);
}

}  // namespace vuvodez
