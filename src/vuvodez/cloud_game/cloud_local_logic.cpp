#include "vuvodez/cloud_game/cloud_local_logic.h"

#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

CloudLocalLogic::~CloudLocalLogic() = default;

void CloudLocalLogic::load() { msg_ = std::make_unique<CloudMsg>(sdk()); }

// TODO(cloud_game): the device side's handlers and hooks; until they stand the cloud side gets no answer.
void CloudLocalLogic::init_message() { active_ = true; }
void CloudLocalLogic::notify_remote_local_device_info() {}
void CloudLocalLogic::on_remote_init_succ() {}
void CloudLocalLogic::init_remote_modules() {}

void CloudLocalLogic::describe(Exports& exports) {
  exports.function("init_message", &CloudLocalLogic::init_message);
  exports.function("notify_remote_local_device_info", &CloudLocalLogic::notify_remote_local_device_info);
  exports.function("on_remote_init_succ", &CloudLocalLogic::on_remote_init_succ);
  exports.function("init_remote_modules", &CloudLocalLogic::init_remote_modules);
  exports.function("init_sdk", &CloudLocalLogic::init_sdk);
}

}  // namespace vuvodez
