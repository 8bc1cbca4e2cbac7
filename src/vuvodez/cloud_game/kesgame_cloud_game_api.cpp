/*
 * Runs the lock, config and start requests of the cloud API and keeps what the config reply
 * brings. A config request stores the schedule, play configs and restrict rules; native init then
 * sends those play configs, and a start reuses the stored schedule or asks for a new lock.
 */
#include "vuvodez/cloud_game/kesgame_cloud_game_api.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
void KesgameCloudGameApi::_init_cloud_native(Callback cb) {
  // Without a trace id the text "0" is sent.
  const Value trace_id = use<Stat>().get_trace_id().or_if_nil("0");
  use<Zuvoze>().answered_async_call(kCloudVendorName, "ASYNC_INIT_CLOUD_GAME",
                                    map({{"trace_id", trace_id}, {"play_config", server_play_configs_}}), {},
                                    [cb](Args results) { cb.apply(results); });
}

void KesgameCloudGameApi::_request_cloud_res(Callback cb) {
  use<CloudStat>().stat_action("mini_client_request_source");
  request_cloud_service(CLOUD_SERVICE::CLOUD_RES_LOCK, map(), [this, cb](Args results) {
    report_lock(results);
    cb.apply(results);
  });
}

void KesgameCloudGameApi::_request_cloud_config(Callback cb) {
  request_cloud_service(CLOUD_SERVICE::CLOUD_RES_LOCK, map(), [this, cb](Args results) {
    if (results[0].truthy()) {
      const Value reply = table_or_empty(results[1]);
      // The whole reply is kept because the start parameters are read from its top level, while
      // the play configs sit under "ex".
      server_schedule_config_ = reply;
      server_play_configs_ = table_or_empty(reply["ex"]["play_config"]);
      const Value sdk_config = reply["ex"]["sdk_config"];
      if (sdk_config.is_table()) {
        // Anything but a table becomes an empty list, which clears rules from an earlier reply.
        server_restrict_rules_ =
            sdk_config["restrict_rules"].is_table() ? sdk_config["restrict_rules"] : list();
        set_server_skip_time_before_restrict_check_sec(sdk_config["skip_time_before_restrict_check_sec"]);
      }
    }
    cb.apply(results);
  });
}

void KesgameCloudGameApi::_get_schedule_start_params(Callback cb) {
  // Both fields are needed; if either is missing, a new lock supplies the pair.
  if (server_schedule_config_["scheduleId"].truthy() && server_schedule_config_["token"].truthy()) {
    cb(true, map({{"token", server_schedule_config_["token"]},
                  {"schedule_id", server_schedule_config_["scheduleId"]}}));
    return;
  }
  _request_cloud_res([cb](Args results) {
    if (!results[0].truthy()) {
      cb(false, results[1], results[2]);
      return;
    }
    cb(true, map({{"token", results[1]["token"]}, {"schedule_id", results[1]["scheduleId"]}}));
  });
}

double KesgameCloudGameApi::get_min_download_speed() { return CloudConfig::DEFAULT_MIN_DOWN_SPEED; }

}  // namespace vuvodez
