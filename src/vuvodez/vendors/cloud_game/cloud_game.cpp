#include "vuvodez/vendors/cloud_game/cloud_game.h"

#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

CloudApi& CloudGameVendor::api() { return use<CloudApis>().get(); }

void CloudGameVendor::start_game(const Value& remote_config, Callback cb, const Value& ex_params) {
  api().start_game(remote_config, std::move(cb), ex_params);
}

Value CloudGameVendor::get_remote_config(const Value& start_mode, const Value& ip, const Value& port) {
  return map({{"remote_start_mode", start_mode}, {"remote_ip", ip}, {"remote_port", port}});
}

void CloudGameVendor::stop_game(Callback cb) { api().stop_game(std::move(cb)); }

void CloudGameVendor::close_cloud_game_view(const Value& params, Callback cb) {
  cloud_sync_call("SYNC_CLOSE_CLOUD_GAME", params);
  cb(true);
}

void CloudGameVendor::send_msg(const Value& message, Callback cb, const Value& msg_id) {
  api().send_msg(message, std::move(cb), msg_id);
}

void CloudGameVendor::cloud_sync_call(std::string_view type, const Value& params) {
  use<Zuvoze>().sync_call(kCloudVendorName, type, table_or_empty(params));
}

Value CloudGameVendor::get_cloud_mode() { return use<CloudConfig>().get_cloud_mode(); }

void CloudGameVendor::set_relink() { api().set_relink(); }

Value CloudGameVendor::get_current_play_config() { return api().get_current_play_config(); }

Value CloudGameVendor::get_server_config_data() { return api().get_server_config_data(); }

void CloudGameVendor::request_cloud_server_config(Callback cb) { api().request_cloud_config(std::move(cb)); }

void CloudGameVendor::request_cloud_static_config(Callback cb) {
  api().request_cloud_static_config(std::move(cb));
}

void CloudGameVendor::observer_cloud_static_config_refresh(Callback cb) {
  api().observer_cloud_static_config_refresh(std::move(cb));
}

Value CloudGameVendor::get_cloud_static_config() { return api().get_cloud_static_config(); }

Value CloudGameVendor::get_cloud_server_config() { return api().get_server_config_data(); }

Value CloudGameVendor::get_cloud_env() { return api().get_cloud_env(); }

Value CloudGameVendor::get_config_game_res_info() { return api().get_game_res_info(); }

double CloudGameVendor::get_min_download_speed() { return api().get_min_download_speed(); }

void CloudGameVendor::show_input_method(Callback cb, const Value& params) {
  cb(false, CLOUD_GAME_ERROR_CODES::NOT_SUPPORT, "input is not supported yet");
}

void CloudGameVendor::check_game_file_valid(const Value& params, Callback cb) {
  use<Zuvoze>().async_call(kCloudVendorName, "ASYNC_BATCH_CHECK_FILE_VALID", table_or_empty(params), {},
                           [cb](bool succ, const Value& body_or_code) {
                             if (succ) {
                               cb(true, body_or_code);
                             } else {
                               cb(false, body_or_code);
                             }
                           });
}

}  // namespace vuvodez
