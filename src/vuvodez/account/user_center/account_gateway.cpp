#include "vuvodez/account/user_center/account_gateway.h"

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/vendors/home/kesgames_commands.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "protocal#vuvodez_ov_protocal";
constexpr int kSuccess = 1;
constexpr std::string_view kDefaultChannel = "DG_2";
constexpr std::string_view kDefaultChannelVersion = "1.0.0";

Value text_or_nil(const Value& value) { return value.has_text() ? value : Value(); }

}  // namespace

void AccountGateway::set_si(const Value& si) {
  if (si.is_nil()) return use<Log>().warn(kTag, "set_si failed for si is nil");
  si_ = si;
}

void AccountGateway::post(std::string_view service, const Value& params, Callback cb) {
  require(service == SERVICE::REALNAME_INFO_REPORT, concat("unknown service ", service));
  const std::string url = url_of(service);
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value request = envelope::request(sdk(), client_block(pkg_info), params);
  request.set("game", game_block(pkg_info));

  const Callback without_failure_data = [cb](bool ok, const Value& data_or_code, const Value& msg) {
    ok ? cb(true, data_or_code) : cb(false, data_or_code, msg);
  };
  use<Log>().debug(kTag, "post url: ", url);
  use<HttpClient>().post(url, map({{"trace", true}}), CT_JSON, request,
                         [this, url, without_failure_data](const Value& response) {
                           use<Log>().debug(kTag, "reply: ", response["body"]);
                           envelope::answer(sdk(), kTag, url, response["status"].integer_or(0),
                                            response["body"], without_failure_data, kSuccess);
                         });
}

std::string AccountGateway::url_of(std::string_view service) const {
  const Value channel_version = text_or_nil(use<KesgamesCommands>().get_ft_version());
  return concat(is_release_ ? settings().account_gateway_url_base : settings().account_gateway_debug_url_base,
                service, envelope::query(sdk(), channel_version.text_or(kDefaultChannelVersion)));
}

Value AccountGateway::game_block(const Value& pkg_info) const {
  const PlayerRecord& role = use<Session>().PLAYER_INFO;
  return map({{"gameId", pkg_info["game_id"]},
              {"channelId", text_or_nil(pkg_info["qk_sub_channel_id"]).or_else(kDefaultChannel)},
              {"roleId", role.get("player_id")},
              {"zoneId", role.get("server_id")}});
}

Value AccountGateway::client_block(const Value& pkg_info) const {
  Sysinfo& device = use<Sysinfo>();
  Value client =
      map({{"si", si_}, {"ve", CODE_VERSION}, {"os", name_of(os())}, {"ex", device_block(pkg_info)}});
  if (on_android()) {
    client.set("fr", concat(name_of(os()), ' ', device.os_version().or_else("")));
    client.set("appId", APPID::FOR_OV_ANROID);
  } else if (on_ios()) {
    client.set("fr", device.machine());
    client.set("appId", APPID::FOR_OV_IOS);
  }
  return client;
}

Value AccountGateway::device_block(const Value& pkg_info) const {
  Sysinfo& device = use<Sysinfo>();
  Value block =
      map({{"model", device.model()},
           {"net", device.network_type()},
           {"resX", device.screen_width()},
           {"resY", device.screen_height()},
           {"pzdid", pkg_info["pzdid"]},
           {"luaVersion", CODE_VERSION},
           {"productCode", text_or_nil(to_lower(use<Config>().get_config(config_key::PRODUCT).text()))}});
  if (on_android()) {
    block.update(map(
        {{"imei", pkg_info["device_id"]}, {"mf", device.get_manufacturer()}, {"osId", device.android_id()}}));
  } else if (on_ios()) {
    block.update(map({{"idfa", device.idfa()},
                      {"uniqueid", device.uuid()},
                      {"sysinfo_mivo_ext_info", device.sysinfo_mivo_ext_info()}}));
  }
  return block;
}

void AccountGateway::describe(Exports& exports) {
  exports.function("set_si", &AccountGateway::set_si);
  exports.function("set_env", &AccountGateway::set_env);
  exports.function("post", &AccountGateway::post);
  exports.constant("SERVICE", map({{"REALNAME_INFO_REPORT", SERVICE::REALNAME_INFO_REPORT}}));
  exports.constant("APPID",
                   map({{"FOR_OV_ANROID", APPID::FOR_OV_ANROID}, {"FOR_OV_IOS", APPID::FOR_OV_IOS}}));
  exports.constant("ENV", map({{"DEBUG", "debug"}, {"RELEASE", "release"}}));
  exports.constant("URL_BASE", map({{"GW_ACCOUNT", settings().account_gateway_url_base}}));
  exports.constant("URL_BASE_DEBUG", map({{"GW_ACCOUNT", settings().account_gateway_debug_url_base}}));
}

}  // namespace vuvodez
