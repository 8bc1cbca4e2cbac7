#include "vuvodez/cloud_game/cloud_input_rpc.h"

#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// TODO(cloud_game): the input request; until it stands every request fails.
void CloudInputRpc::init(bool is_cloud, CloudMsg& msg) {
  is_cloud_ = is_cloud;
  msg_ = &msg;
}

void CloudInputRpc::request_input(Callback err_cb, Callback ok_cb, const Value& params) {
  err_cb(CLOUD_GAME_ERROR_CODES::UNKNOWN, "not built");
}

void CloudInputRpc::describe(Exports& exports) {
  exports.function("request_input", &CloudInputRpc::request_input);
}

}  // namespace vuvodez
