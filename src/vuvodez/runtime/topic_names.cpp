#include "vuvodez/runtime/topic_names.h"

#include "vuvodez/core/exports.h"

namespace vuvodez::topic {

void describe(Exports& exports) {
  {
    using namespace quarvel;
    exports.constant("quarvel", map({VUVODEZ_NAMED(INITSTART),
                                     VUVODEZ_NAMED(INITED),
                                     VUVODEZ_NAMED(ACQUIRE),
                                     VUVODEZ_NAMED(USER_INFO_CHANGED),
                                     VUVODEZ_NAMED(ACQUIRE_FAILED),
                                     VUVODEZ_NAMED(AUTH_SUCC),
                                     VUVODEZ_NAMED(LOGIN_INVOKE),
                                     VUVODEZ_NAMED(LOGIN),
                                     VUVODEZ_NAMED(LOGIN_FAILED),
                                     VUVODEZ_NAMED(SCAN_LOGIN),
                                     VUVODEZ_NAMED(SCAN_QUERY_FINISH),
                                     VUVODEZ_NAMED(PAY_INVOKE),
                                     VUVODEZ_NAMED(PAY),
                                     VUVODEZ_NAMED(PAY_FAILED),
                                     VUVODEZ_NAMED(SET_PLAYER_INFO),
                                     VUVODEZ_NAMED(SET_PLAYER_INFO_WITH_TYPE),
                                     VUVODEZ_NAMED(PLAYER_ONLINE),
                                     VUVODEZ_NAMED(PLAYER_OFFLINE),
                                     VUVODEZ_NAMED(LOGOUT),
                                     VUVODEZ_NAMED(EXIT),
                                     VUVODEZ_NAMED(GLOBAL_CDN_CONFIG_SUCC),
                                     VUVODEZ_NAMED(VENDOR_LOGIN_BEGIN),
                                     VUVODEZ_NAMED(VENDOR_LOGIN_END),
                                     VUVODEZ_NAMED(USER_INFO_UPDATE),
                                     VUVODEZ_NAMED(NETWORK_STATE_CHANGE)}));
  }
  {
    using namespace tesh;
    exports.constant("tesh", map({VUVODEZ_NAMED(INITED), VUVODEZ_NAMED(GET_PLAYER_TOKEN),
                                  VUVODEZ_NAMED(GET_PLAYER_TOKEN_FAIL), VUVODEZ_NAMED(CLEAR_PLAYER_TOKEN)}));
  }
  {
    using namespace analytics;
    exports.constant("analytics",
                     map({VUVODEZ_NAMED(REGISTER), VUVODEZ_NAMED(LOGIN), VUVODEZ_NAMED(CREATE_ORDER),
                          VUVODEZ_NAMED(PURCHASE_SUCC), VUVODEZ_NAMED(EXIT)}));
  }
  {
    using namespace download;
    exports.constant("download",
                     map({VUVODEZ_NAMED(DOWNLOAD_STATE_CHANGED), VUVODEZ_NAMED(DOWNLOAD_PROGRESS_CHANGED),
                          VUVODEZ_NAMED(DOWNLOAD_MULTI_TASK_STATE_CHANGED),
                          VUVODEZ_NAMED(DOWNLOAD_MULTI_TASK_DOWNLOAD_SPEED_CHANGED),
                          VUVODEZ_NAMED(DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED),
                          VUVODEZ_NAMED(DOWNLOAD_EVENT_SUBMIT)}));
  }
  exports.constant("launcher", map({{"INITED", launcher::INITED}}));
  exports.constant("friend", map({{"INITED", friends::INITED}}));
  exports.constant("favor", map({{"INITED", favor::INITED}}));
  {
    using namespace chat;
    exports.constant("chat", map({VUVODEZ_NAMED(INITED), VUVODEZ_NAMED(UPDATE_STATE)}));
  }
  exports.constant("account_chat", map({{"OPEN", account_chat::OPEN}}));
  exports.constant("push", map({{"INITED", push::INITED}}));
  exports.constant("player", map({{"INITED", player::INITED}}));
  exports.constant("block", map({{"INITED", block::INITED}}));
  exports.constant("age", map({{"INITED", age::INITED}}));
  exports.constant("config", map({{"CONFIG_CHANGED", config::CONFIG_CHANGED}}));
  exports.constant("user_center", map({{"USER_CENTER_INIT_SUCCESS", user_center::USER_CENTER_INIT_SUCCESS}}));
  exports.constant("kesgames", map({{"SYSTEM_DEVICE_INIT", kesgames::SYSTEM_DEVICE_INIT}}));
  exports.constant("config_center", map({{"DATA_INITED", config_center::DATA_INITED}}));
  exports.constant("live_floater", map({{"ON_CHANGED", live_floater::ON_CHANGED}}));
  exports.constant(
      "bz_startup_update",
      map({{"BZ_STARTUP_UPDATE_STATE_CHANGED", bz_startup_update::BZ_STARTUP_UPDATE_STATE_CHANGED}}));
  exports.constant("brisla", map({{"INITED", brisla::INITED}}));
}

}  // namespace vuvodez::topic
