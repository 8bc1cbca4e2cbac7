#include "vuvodez/cloud_game/cloud_manager.h"

#include "vuvodez/cloud_game/cloud_msg.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_input_rpc.h"
#include "vuvodez/cloud_game/cloud_local_logic.h"
#include "vuvodez/cloud_game/cloud_remote_logic.h"
#include "vuvodez/cloud_game/cloud_sdk_init.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/debug/profile.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_manager#";
constexpr int kSuccessCode = 200;
constexpr int kDebugLevel = 4;
// Codes from this four-digit prefix on belong to the caller.
constexpr int kFirstCallerPrefix = 5002;
constexpr size_t kPrefixLength = 4;

Value success_record() { return map({{"result", true}, {"code", kSuccessCode}}); }

}  // namespace

void CloudManager::init_mode(const Value& params, Callback cb) {
  if (!cb) cb = [this](const Value& result) { use<Log>().debug(kTag, "init_mode: ", result); };
  if (initialised_) {
    cb(success_record());
    return;
  }
  initialised_ = true;
  Log& log = use<Log>();
  log.open_log_with_config(map({{"is_console", true}}));
  log.set_log_level(kDebugLevel);

  CloudConfig& config = use<CloudConfig>();
  config.init_config(table_or_empty(params));
  cloud_mode_ = config.CloudGameMode;
  cloud_game_info_.set("cloud_game_mode", config.CloudGameMode);
  publish_cloud_game_info();

  if (*cloud_mode_ == CLOUD_MODE::MODE_CLOUD) {
    logic_ = Logic::kRemote;
    CloudRemoteLogic& logic = use<CloudRemoteLogic>();
    logic.init_message();
    use<CloudInputRpc>().init(true, logic.get_msg());
    cb(success_record());
    set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_IN_CLOUD_SIDE);
    return;
  }
  set_mobile_run_mode({});
  product_ = &use<ProductAdapter>();
  if (config.DEBUG_OPTIONS.TestEnableScriptProfile) use<ScriptProfile>().script_profile_start();
  use<CloudStateManager>().init([cb](bool succ, const Value& code, const Value& msg, const Value& body) {
    cb(succ ? success_record() : map({{"result", false}, {"code", code}, {"msg", msg}, {"body", body}}));
  });
  use<CloudFreeDataPkg>().init();
}

void CloudManager::init_local_logic() {
  logic_ = Logic::kLocal;
  CloudLocalLogic& logic = use<CloudLocalLogic>();
  logic.init_message();
  use<CloudInputRpc>().init(false, logic.get_msg());
}

void CloudManager::publish_cloud_game_info() { use<PackageInfo>().set_cloud_game_info(cloud_game_info_); }

void CloudManager::set_mobile_run_mode(const Value& mode) {
  cloud_game_info_.set("cloud_game_runmode", mode);
  publish_cloud_game_info();
  use<CloudStat>().set_mobile_run_mode(mode);
  use<CloudAdapter>().set_mobile_run_mode(mode);
}

Value CloudManager::get_mobile_run_mode() { return use<CloudStat>().get_mobile_run_mode(); }

void CloudManager::cloud_network_quality_low() {
  if (on_ios() && !bluetooth_tip_shown_) {
    bluetooth_tip_shown_ = true;
    use<CloudUi>().show_close_bluetooth_tips();
    return;
  }
  if (use<CloudStateManager>().is_cloud_connected()) use<CloudUi>().show_network_quality_low();
}

std::string CloudManager::get_cloud_mode() {
  if (!cloud_mode_) cloud_mode_ = std::string(use<CloudAdapter>().get_cloud_mode());
  return *cloud_mode_;
}

bool CloudManager::need_intercept_error(const Value& error_code) {
  if (error_code.is_nil()) return true;
  const std::string text = to_text(error_code);
  if (text.size() <= kPrefixLength) return true;
  const Value prefix = to_number(text.substr(0, kPrefixLength));
  if (!prefix.is_number()) return true;
  return prefix.number_or(0) < kFirstCallerPrefix;
}

// --- Routing ---

void CloudManager::connect_with_remote_game(const Value& params, Callback cb) {
  use<CloudStateManager>().connect_remote(params, [this, cb](Args result) {
    if (!result[0].truthy()) use<Log>().warn(kTag, "connect failed: ", result[1], " ", result[2]);
    cb.apply(result);
  });
}

void CloudManager::stop_connect_with_remote_game(Callback cb) {
  use<CloudStateManager>().stop_connect_remote(map(), [this, cb](Args result) {
    if (!result[0].truthy()) use<Log>().warn(kTag, "stop failed: ", result[1], " ", result[2]);
    cb.apply(result);
  });
}

CloudMsg* CloudManager::message_channel() {
  if (logic_ == Logic::kRemote) return &use<CloudRemoteLogic>().get_msg();
  if (logic_ == Logic::kLocal) return &use<CloudLocalLogic>().get_msg();
  return nullptr;
}

void CloudManager::receive_data(const Value& json) {
  if (CloudMsg* channel = message_channel()) channel->receive_data(json);
}

void CloudManager::invoke_remote(Callback error_handle, std::string_view module, std::string_view func,
                                 const Value& params) {
  CloudMsg* channel = message_channel();
  if (!channel) return use<Log>().warn(kTag, "invoke_remote skip, logic obj is invalid");
  channel->invoke_remote(CloudMsg::rpc_create_error_handle(error_handle), module, func, Values::of(params),
                         false);
}

void CloudManager::on_cg_error(const Value& err_code, const Value& err_msg) {
  use<CloudStateManager>().on_connect_error(ErrorType::CloudCGError, err_code, err_msg);
}

void CloudManager::start_cloud_game(Callback cb, const Value& ex_params) {
  use<CloudAdapter>().run_cloud_game(cb, ex_params);
}

void CloudManager::stop_game(Callback cb) { use<CloudAdapter>().stop_cloud_game(cb); }
void CloudManager::run_local_game() { use<CloudAdapter>().run_local_game(); }
void CloudManager::start_installed_local_game() { use<CloudAdapter>().start_installed_local_game(); }
void CloudManager::open_full_download() { use<CloudStateManager>().open_full_download(); }

void CloudManager::close_cloud_game_view(const Value& params, Callback cb) {
  use<CloudStateManager>().close_cloud_game_view(params, cb);
}

void CloudManager::exit_app() { use<CloudAdapter>().exit_app(); }
void CloudManager::exit_cloud_game_app() { use<CloudAdapter>().exit_cloud_game_app(); }
void CloudManager::cloud_view_not_visible() { use<CloudUi>().hide_all_ui(); }
Value CloudManager::get_server_config_data() { return use<CloudAdapter>().get_server_config_data(); }
Value CloudManager::get_play_config() { return table_or_empty(use<CloudAdapter>().get_play_config()); }
bool CloudManager::is_mobile_network() { return use<CloudAdapter>().is_mobile_network(); }
bool CloudManager::is_network_available() { return use<CloudAdapter>().is_network_available(); }
void CloudManager::notify_remote_local_device_info() {
  use<CloudLocalLogic>().notify_remote_local_device_info();
}

void CloudManager::register_cloud_state_change_listener(Callback cb) {
  use<CloudStateManager>().register_cloud_state_change_listener(cb);
}

void CloudManager::disable_download() { use<CloudConfig>().disable_download(); }

void CloudManager::init_sdk(Callback cb) { use<ProductAdapter>().init_sdk(cb); }

void CloudManager::describe(Exports& exports) {
  exports.constant("CLOUD_MODE", map({{"MODE_CLOUD", CLOUD_MODE::MODE_CLOUD},
                                      {"MODE_MOBILE", CLOUD_MODE::MODE_MOBILE},
                                      {"MODE_UNKNOWN", CLOUD_MODE::MODE_UNKNOWN}}));
  exports.function("init_mode", &CloudManager::init_mode);
  exports.function("init_local_logic", &CloudManager::init_local_logic);
  exports.function("set_mobile_run_mode", &CloudManager::set_mobile_run_mode);
  exports.function("get_mobile_run_mode", &CloudManager::get_mobile_run_mode);
  exports.function("cloud_network_quality_low", &CloudManager::cloud_network_quality_low);
  exports.function("get_cloud_mode", &CloudManager::get_cloud_mode);
  exports.function("need_intercept_error", &CloudManager::need_intercept_error);
  exports.function("connect_with_remote_game", &CloudManager::connect_with_remote_game);
  exports.function("stop_connect_with_remote_game", &CloudManager::stop_connect_with_remote_game);
  exports.function("receive_data", &CloudManager::receive_data);
  exports.function("on_cg_error", &CloudManager::on_cg_error);
  exports.function("invoke_remote",
                   [this](Callback error_handle, std::string module, std::string func, const Value& params) {
                     invoke_remote(error_handle, module, func, params);
                   });
  // The product adapter by its module path; nil before init_mode and on the cloud side.
  exports.function("get_product",
                   [this] { return get_product() ? Value("cloud_game.product_adapter") : Value(); });
  exports.function("start_cloud_game", &CloudManager::start_cloud_game);
  exports.function("stop_game", &CloudManager::stop_game);
  exports.function("run_local_game", &CloudManager::run_local_game);
  exports.function("start_installed_local_game", &CloudManager::start_installed_local_game);
  exports.function("open_full_download", &CloudManager::open_full_download);
  exports.function("close_cloud_game_view", &CloudManager::close_cloud_game_view);
  exports.function("exit_app", &CloudManager::exit_app);
  exports.function("exit_cloud_game_app", &CloudManager::exit_cloud_game_app);
  exports.function("cloud_view_not_visible", &CloudManager::cloud_view_not_visible);
  exports.function("get_server_config_data", &CloudManager::get_server_config_data);
  exports.function("get_play_config", &CloudManager::get_play_config);
  exports.function("is_mobile_network", &CloudManager::is_mobile_network);
  exports.function("is_network_available", &CloudManager::is_network_available);
  exports.function("notify_remote_local_device_info", &CloudManager::notify_remote_local_device_info);
  exports.function("register_cloud_state_change_listener",
                   &CloudManager::register_cloud_state_change_listener);
  exports.function("disable_download", &CloudManager::disable_download);
}

// --- The product adapter ---

void ProductAdapter::load() {
  if (on_android()) asset_download_ = "cloud_game.asset_download_default";
  if (on_ios()) asset_download_ = "cloud_game.asset_download_odr";
}

void ProductAdapter::init_sdk(Callback cb, Args further) {
  use<Log>().plain("init_sdk in product adapter");
  if (use<CloudConfig>().SelfStart) {
    use<CloudSdkInit>().start(cb, further);
    return;
  }
  cb(true);
}

void ProductAdapter::describe(Exports& exports) {
  exports.function("init_sdk", [this](Callback cb, Args further) { init_sdk(cb, further); });
  exports.variable("asset_download", [this] { return Value(asset_download_); });
}

}  // namespace vuvodez
