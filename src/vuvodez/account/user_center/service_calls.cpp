#include "vuvodez/account/user_center/service_calls.h"

#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

using SERVICE = UserCenterProtocol::SERVICE;

constexpr std::string_view kTag = "zq#usercenter_api";

Callback without_failure_data(Callback cb) {
  return [cb](bool ok, const Value& data_or_code, const Value& msg) {
    ok ? cb(true, data_or_code) : cb(false, data_or_code, msg);
  };
}

}  // namespace

void UserCenterApi::usercenter_system_config_check(const Value& config_check_time, Callback cb) {
  use<UserCenterProtocol>().post(SERVICE::CONFIG_CHECK, map({{"configCheckTime", config_check_time}}),
                                 without_failure_data(std::move(cb)));
}

void UserCenterApi::usercenter_login(const Value& third_party_type, const Value& third_party_token,
                                     const Value& ulto_token, const Value& migrate_token,
                                     const Value& is_create, const Value& risk, Callback cb) {
  const Value data = map({{"thirdPartyType", third_party_type},
                          {"thirdPartyToken", third_party_token},
                          {"ultoToken", ulto_token},
                          {"isCreate", is_create},
                          {"risk", risk}});
  if (migrate_token != "") data.set("migrateToken", migrate_token);
  use<UserCenterProtocol>().post(SERVICE::LOGIN, data, std::move(cb));
}

void UserCenterApi::usercenter_bind_list(const Value& token, Callback cb) {
  use<UserCenterProtocol>().post(SERVICE::BIND_LIST, map({{"token", token}}),
                                 without_failure_data(std::move(cb)));
}

void UserCenterApi::usercenter_bind(const Value& token, const Value& ulto_token,
                                    const Value& third_party_type, const Value& third_party_token,
                                    Callback cb) {
  const Value data = map({{"token", token},
                          {"ultoToken", ulto_token},
                          {"thirdPartyType", third_party_type},
                          {"thirdPartyToken", third_party_token}});
  use<UserCenterProtocol>().post(SERVICE::BIND, data, without_failure_data(std::move(cb)));
}

void UserCenterApi::usercenter_check_version_update(const Value& params, Callback cb) {
  use<UserCenterProtocol>().post(SERVICE::VERSION_UPDATE_CHECK, params, std::move(cb));
}

void UserCenterApi::get_user_ip_info(Callback cb) {
  use<UserCenterProtocol>().post(SERVICE::GET_USER_IP_INFO, map(), std::move(cb));
}

void UserCenterApi::get_remain_time(const Value& token, const Value& scene, Callback cb) {
  use<UserCenterProtocol>().post(SERVICE::CLOUD_CHECK, map({{"token", token}, {"scene", scene}}),
                                 std::move(cb));
}

void UserCenterApi::get_pre_order_status(const Value& platform, const Value& items, Callback cb) {
  const Value data = map({{"bundleId", use<Sysinfo>().package_name()},
                          {"bizAppId", use<PackageMeta>().get_game_id()},
                          {"reserveIds", items},
                          {"platform", platform}});
  use<UserCenterProtocol>().post(SERVICE::RESERVER_CHECK, data, std::move(cb));
}

void UserCenterApi::user_center_heartbeat(const Value& params, Callback cb) {
  post_below(uses_debug_bases() ? settings().heartbeat_debug_url_base : settings().heartbeat_url_base,
             SERVICE::HEART_BEAT, params, std::move(cb));
}

void UserCenterApi::user_center_replace_ptoken(const Value& params, Callback cb) {
  post_below(
      uses_debug_bases() ? settings().token_exchange_debug_url_base : settings().token_exchange_url_base,
      SERVICE::TOKEN_EXCHANGE, params, std::move(cb));
}

void UserCenterApi::set_env(std::optional<std::string> env) {
  env_ = std::move(env);
  use<Log>().debug(kTag, "set_env: ", Value(env_));
}

bool UserCenterApi::uses_debug_bases() const { return env_.value_or(use<Init>().env()) == ENV::DEBUG; }

void UserCenterApi::post_below(std::string_view base, std::string_view api, const Value& params,
                               Callback cb) {
  use<UserCenterProtocol>().post_to(concat(base, api, envelope::query(sdk(), CODE_VERSION)), api, params,
                                    std::move(cb));
}

void UserCenterApi::describe(Exports& exports) {
  exports.function("usercenter_system_config_check", &UserCenterApi::usercenter_system_config_check);
  exports.function("usercenter_login", &UserCenterApi::usercenter_login);
  exports.function("usercenter_bind_list", &UserCenterApi::usercenter_bind_list);
  exports.function("usercenter_bind", &UserCenterApi::usercenter_bind);
  exports.function("usercenter_check_version_update", &UserCenterApi::usercenter_check_version_update);
  exports.function("get_user_ip_info", &UserCenterApi::get_user_ip_info);
  exports.function("get_remain_time", &UserCenterApi::get_remain_time);
  exports.function("get_pre_order_status", &UserCenterApi::get_pre_order_status);
  exports.function("user_center_heartbeat", &UserCenterApi::user_center_heartbeat);
  exports.function("user_center_replace_ptoken", &UserCenterApi::user_center_replace_ptoken);
  exports.function("set_env", &UserCenterApi::set_env);

  exports.constant("ENV", map({{"DEBUG", ENV::DEBUG}, {"RELEASE", ENV::RELEASE}}));
  exports.constant("URL_BASE_HEARTBEAT", map({{"RELEASE", settings().heartbeat_url_base},
                                              {"DEBUG", settings().heartbeat_debug_url_base}}));
  exports.constant("URL_BASE_EXCHANGE_TOKEN", map({{"RELEASE", settings().token_exchange_url_base},
                                                   {"DEBUG", settings().token_exchange_debug_url_base}}));
}

}  // namespace vuvodez
