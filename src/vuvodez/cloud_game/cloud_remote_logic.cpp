#include "vuvodez/cloud_game/cloud_remote_logic.h"

#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

CloudRemoteLogic::~CloudRemoteLogic() = default;

void CloudRemoteLogic::load() { msg_ = std::make_unique<CloudMsg>(sdk()); }

// TODO(cloud_game): the cloud side's forwarding; until it stands nothing is forwarded.
void CloudRemoteLogic::init_message() {}
void CloudRemoteLogic::receive_message(const Value& message) {}
void CloudRemoteLogic::on_remote_client_init() {}

void CloudRemoteLogic::describe(Exports& exports) {
  exports.function("init_message", &CloudRemoteLogic::init_message);
  exports.function("receive_message", &CloudRemoteLogic::receive_message);
  exports.function("on_remote_client_init", &CloudRemoteLogic::on_remote_client_init);
}

}  // namespace vuvodez
