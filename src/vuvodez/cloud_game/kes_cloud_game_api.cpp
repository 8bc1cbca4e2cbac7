#include "vuvodez/cloud_game/kes_cloud_game_api.h"

#include "vuvodez/account/user_center/guest_token.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_free_data_pkg.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/free_flow/vuvodez_free_flow.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#kes_cloud_game_api";

// A number above 0, also when given as text.
double positive_number(const Value& value) {
  const double number = to_number(value).number_or(0);
  return number > 0 ? number : 0;
}

}  // namespace

void KesCloudGameApi::_init_cloud_native(Callback cb) {
  const Value disable_test_speed = sdk_config_["disable_test_speed"];
  const double min_speed = min_download_speed_.value_or(CloudConfig::DEFAULT_MIN_DOWN_SPEED);
  const Value payload = map({{"cloud_game_id", use<CloudConfig>().CloudGameId},
                             {"trace_id", use<Stat>().get_trace_id().or_if_nil("0")},
                             {"app_key", app_key_},
                             {"app_secret", app_secret_},
                             {"open_id", open_id_},
                             {"min_download_speed_bitps", min_speed * 8},
                             {"ab_test_flag", ab_flag_},
                             {"disable_test_speed", disable_test_speed.truthy() ? disable_test_speed : false},
                             {"is_over_sea", is_oversea()},
                             {"is_test_env", get_cloud_env() == CLOUD_API_ENV::DEBUG},
                             {"hw_qos_appkey", qos_app_key_},
                             {"hw_qos_appsecret", qos_app_secret_},
                             {"cloud_game_ext_config", ex_cloud_sdk_config_}});
  use<Zuvoze>().answered_async_call(kCloudVendorName, "ASYNC_INIT_CLOUD_GAME", payload, {},
                                    [this, cb](Args results) {
                                      if (results[0].truthy() && results[1].is_table()) {
                                        biz_params_ = results[1]["biz_params"];
                                        region_name_ = results[1]["region_name"];
                                      }
                                      cb.apply(results);
                                    });
}

void KesCloudGameApi::with_gaid(Callback cb) {
  if (!is_oversea()) {
    cb("");
    return;
  }
  if (gaid_) {
    cb(*gaid_);
    return;
  }
  const Value stored = stored_gaid_.get();
  if (stored.is_text()) {
    gaid_ = stored.text();
    cb(*gaid_);
    return;
  }
  if (sdk().os() != Os::kAndroid) {
    cb("");
    return;
  }
  if (!gaid_waiters_.add(std::move(cb))) return;
  use<Sysinfo>().gaid_async([this](const Value& answer) {
    gaid_ = answer["value"].text_or("");
    stored_gaid_.set(*gaid_);
    gaid_waiters_.answer(Values{*gaid_});
  });
}

void KesCloudGameApi::build_ulto(Callback cb) {
  if (!token_time_) token_time_ = use<ServerTime>().time();
  with_gaid([this, cb](const std::string& gaid) {
    const Value ext =
        map({{"ut", use<PackageInfo>().get_pkg_info()["pzdid"]}, {"oi", open_id_}, {"ga", gaid}});
    const std::string device = to_text(use<Sysinfo>().device_with_android_id().or_if_nil(""));
    const auto token = use<GuestToken>().build_ulto_token_at(device, *token_time_,
                                                             json::encode(ext).value_or("{}"), ULTO_VERSION);
    cb(Value(token));
  });
}

void KesCloudGameApi::lock(Callback cb) {
  const Value game_id = use<CloudConfig>().CloudGameId;
  auto report = [this, cb](Args results) {
    report_lock(results);
    cb.apply(results);
  };
  if (use<CloudConfig>().PaasPlatform == PAAS_PLATFORM::VQX) {
    build_ulto([this, game_id, report](const Value& token) {
      request_cloud_service(CLOUD_SERVICE::CLOUD_RES_LOCK,
                            map({{"ulto", token}, {"cloudGameId", game_id}, {"regionName", region_name_}}),
                            report);
    });
    return;
  }
  if (!is_oversea() && !biz_params_.has_text()) {
    cb(false, CLOUD_GAME_ERROR_CODES::KESYUN_BIZ_PARAMS_INVALID, "biz params invalid");
    return;
  }
  build_ulto([this, game_id, report](const Value& token) {
    use<CloudStat>().stat_action("mini_client_request_source");
    request_cloud_service(CLOUD_SERVICE::KES_CLOUD_RES_LOCK,
                          map({{"bizParam", biz_params_},
                               {"regionName", region_name_},
                               {"ulto", token},
                               {"cloudGameId", game_id}}),
                          report);
  });
}

void KesCloudGameApi::_request_cloud_res(Callback cb) {
  if (use<CloudConfig>().PaasPlatform == PAAS_PLATFORM::VQX || !biz_params_.is_nil()) {
    lock(std::move(cb));
    return;
  }
  _init_cloud_native([this, cb](Args results) {
    if (!results[0].truthy()) {
      cb(false, results[1], message_of(results[2]));
      return;
    }
    lock(cb);
  });
}

void KesCloudGameApi::_request_cloud_config(Callback cb) {
  build_ulto([this, cb](const Value& token) {
    use<CloudStat>().stat_action("mini_client_request_source_config");
    PackageMeta& meta = use<PackageMeta>();
    const Value params = map({{"pkg_info", use<PackageInfo>().get_pkg_info()},
                              {"parentPkgId", meta.get_meta_config("parent_pkg_id")},
                              {"parentPkgRid", meta.get_meta_config("parent_pkg_record_id")},
                              {"cloudGameId", use<CloudConfig>().CloudGameId},
                              {"ulto", token}});
    request_cloud_service(CLOUD_SERVICE::CLOUD_CONFIG, params, [this, cb](Args results) {
      CloudStat& stat = use<CloudStat>();
      if (!results[0].truthy()) {
        stat.stat_action_fail("request_cloud_config_fail", {}, results[1], results[2]);
      } else {
        stat.stat_action("request_cloud_config_succ", {}, true);
        store_server_config(table_or_empty(results[1]));
      }
      cb.apply(results);
    });
  });
}

void KesCloudGameApi::store_server_config(const Value& reply) {
  server_config_data_ = reply;
  open_id_ = reply["openId"];
  const Value url = reply["resourceDownloadUrl"];
  use<CloudConfig>().set_remote_urls(url);
  const double record_id = to_number(reply["packageRecordId"].or_if_nil("0")).number_or(0);
  if (url.has_text() && record_id > 0) {
    const double own_record_id =
        to_number(use<PackageMeta>().get_meta_config("parent_pkg_record_id").or_if_nil("0")).number_or(0);
    if (get_cloud_env() == CLOUD_API_ENV::DEBUG && own_record_id > record_id) {
      use<Modal>().alert("注意", "服务器资源版本是旧版资源，请务必到打包系统更新资源！！！");
    } else if (reply["resourceMark"] == 1) {
      use<Modal>().alert("停服维护前预发布包",
                         "当前母包资源发布状态处于测试中，请停服维护完成后务必将资源发布成正式！停服维护后同"
                         "时资源发布后此弹窗不再显示");
    }
  } else {
    use<Log>().warn(kTag, "the server config names no resource url or package record");
  }
  Value size;
  if (positive_number(reply["resourceSizeBytes"]) > 0) {
    size = reply["resourceSizeBytes"];
  } else if (const Value fallback = reply["ex"]["sdk_config"]["game_res_info"]["res_size_bytes"];
             positive_number(fallback) > 0) {
    size = fallback;
  }
  game_res_info_ = map({{"size_bytes", size},
                        {"res_download_url", url},
                        {"res_mark", reply["resourceMark"]},
                        {"package_record_id", reply["packageRecordId"].or_if_nil("0")}});
}

void KesCloudGameApi::_get_schedule_start_params(Callback cb) {
  _request_cloud_res([this, cb](Args results) {
    CloudStat& stat = use<CloudStat>();
    if (!results[0].truthy()) {
      stat.stat_action_fail("mini_client_res_result", {}, results[1], results[2]);
      cb.apply(results);
      return;
    }
    const Value reply = table_or_empty(results[1]);
    const Value session = reply["gameSession"];
    use<Config>().set_config(MIVO_CONFIG_KEY::CG_GAME_SESSION, session.or_if_nil(""));
    stat.stat_action("mini_client_res_result", {}, true, map({{"game_session", session}}));
    cb(true, map({{"token", reply["token"]},
                  {"game_session", session.has_text() ? session : reply["scheduleId"]},
                  {"resInfo", reply["resInfo"]}}));
  });
}

void KesCloudGameApi::_cache_cloud_static_config(const Value& sdk_config) {
  const Value rules = sdk_config["restrict_rules"];
  server_restrict_rules_ = rules.is_table() ? rules : list();
  sdk_config_ = sdk_config;
  set_server_skip_time_before_restrict_check_sec(sdk_config["skip_time_before_restrict_check_sec"]);
  CloudConfig& config = use<CloudConfig>();
  config.update_updating_connect_size_limit(sdk_config["updating_with_connect_size_limit"].number_or(0));
  CloudDownloadRules& download_rules = use<CloudDownloadRules>();
  download_rules.handle_sdk_config_from_server(sdk_config["download_rules"]);
  instant_config_ = table_or_empty(sdk_config["instant_config"]);
  config.set_download_progress_notification_enabled(sdk_config["is_show_download_progress"].or_if_nil(true));
  min_download_speed_ = download_rules.get_config_min_download_speed();
  ab_flag_ = download_rules.is_download_control_disable();
  if (const Value app = sdk_config["app_params"]; app.is_table()) {
    app_key_ = app["app_key"];
    app_secret_ = app["app_secret"];
    qos_app_key_ = app["hw_qos_appkey"];
    qos_app_secret_ = app["hw_qos_appsecret"];
  }
  ex_cloud_sdk_config_ = sdk_config["ex_cloud_sdk_config"];
  if (sdk_config.has("splash_rules")) config.set_is_splash_btn(sdk_config["splash_rules"]["is_show_btn"]);
  if (sdk_config.has("ex_continue_play_time"))
    config.set_continue_play_time(sdk_config["ex_continue_play_time"]);
  if (sdk_config.has("float_panel_config")) {
    config.update_remain_time_templete(sdk_config["float_panel_config"]["remain_time_templete"]);
  }
}

void KesCloudGameApi::_cache_free_flow_config(const Value& config) {
  if (config["free_flow_open"].is_bool())
    use<CloudFreeDataPkg>().set_is_free_flow_open(config["free_flow_open"].truthy());
  VuvodezFreeFlow& flow = use<VuvodezFreeFlow>();
  if (config.has("mobileAuth")) flow.set_mobile_auth_secret(config["mobileAuth"]);
  if (const Value free_flow = config["free_flow"]; free_flow.is_table()) {
    flow.set_kes_free_flow_config(free_flow["productId"], free_flow["xgipAppId"], free_flow["dataPkgName"]);
  }
}

double KesCloudGameApi::get_min_download_speed() {
  return min_download_speed_.value_or(CloudConfig::DEFAULT_MIN_DOWN_SPEED);
}

}  // namespace vuvodez
