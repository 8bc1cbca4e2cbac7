#include "vuvodez/vendors/home/qk_protocol.h"

#include <array>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/vendors/home/kesgames_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "protocal#qk";
constexpr int kHttpOk = 200;
constexpr std::string_view kAndroidSi = "123";
constexpr std::string_view kDefaultChannelVersion = "1.0.0";

enum class Server { kRes, kMivoRes, kAccount, kLog };

struct Api {
  std::string_view member;
  std::string_view name;
  Server server;
};

using SERVICE = QkProtocol::SERVICE;

constexpr std::array<Api, 11> kApis{{
    {"CLOUD_RES_LOCK", SERVICE::CLOUD_RES_LOCK, Server::kRes},
    {"KES_CLOUD_RES_LOCK", SERVICE::KES_CLOUD_RES_LOCK, Server::kRes},
    {"CLOUD_CONFIG", SERVICE::CLOUD_CONFIG, Server::kRes},
    {"ACCOUNT_LOGIN", SERVICE::ACCOUNT_LOGIN, Server::kAccount},
    {"LOG", SERVICE::LOG, Server::kLog},
    {"GAME_COMMUNITY_INFO", SERVICE::GAME_COMMUNITY_INFO, Server::kMivoRes},
    {"CLOUD_MSG_CHECK", SERVICE::CLOUD_MSG_CHECK, Server::kRes},
    {"FREE_DATA_PKG_CHECK", SERVICE::FREE_DATA_PKG_CHECK, Server::kRes},
    {"FREE_DATA_PKG_RECEIVE", SERVICE::FREE_DATA_PKG_RECEIVE, Server::kRes},
    {"FREE_DATA_PKG_RESULT", SERVICE::FREE_DATA_PKG_RESULT, Server::kRes},
    {"GET_LOGIN_USER_INFO", SERVICE::GET_LOGIN_USER_INFO, Server::kLog},
}};

const Api* api_named(std::string_view name) {
  for (const Api& api : kApis) {
    if (api.name == name) return &api;
  }
  return nullptr;
}

const std::string& base_of(const Settings::PlatformBases& bases, Server server) {
  switch (server) {
    case Server::kRes:
      return bases.res;
    case Server::kMivoRes:
      return bases.mivo_res;
    case Server::kAccount:
      return bases.account;
    case Server::kLog:
      return bases.log;
  }
  return bases.res;
}

Value bases_table(const Settings::PlatformBases& bases) {
  return map({{"QK_RES", bases.res},
              {"QK_MIVO_RES", bases.mivo_res},
              {"QK_ACCOUNT", bases.account},
              {"QK_LOG", bases.log}});
}

}  // namespace

void QkProtocol::post(std::string_view api, const Value& params, Callback cb, const Value& src,
                      const Value& use_scene) {
  const std::optional<std::string> url = url_of(api, use_scene);
  if (!url) {
    use<Log>().warn(kTag, "post failed, api not listed: ", api);
    cb(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_RESP_BODY_INVALID, "api not listed");
    return;
  }
  const Value body = envelope::request(sdk(), client_record(params, src), params);
  use<HttpClient>().post(*url, map({{"trace", true}}), CT_JSON, body,
                         [this, url = *url, cb](const Value& response) { answer(url, response, cb); });
}

std::optional<std::string> QkProtocol::url_of(std::string_view api, const Value& use_scene) {
  const Api* listed = api_named(api);
  if (!listed) return std::nullopt;
  const std::string env = env_.is_nil() ? use<Init>().env() : to_text(env_);
  const Settings& all = settings();
  const Settings::PlatformBases& bases = env == ENV::RELEASE       ? all.platform_bases
                                         : env == ENV::PRE_RELEASE ? all.platform_pre_release_bases
                                                                   : all.platform_debug_bases;
  std::string channel_version = use<KesgamesConfig>().get_ft_version();
  if (channel_version.empty()) channel_version = kDefaultChannelVersion;
  std::string url = concat(base_of(bases, listed->server), api,
                           envelope::query(sdk(), channel_version, envelope::Gt::kWithout));
  if (use_scene.is_text()) url += concat("&use_scene=", use_scene.text());
  return url;
}

Value QkProtocol::client_record(const Value& params, const Value& src) const {
  Sysinfo& sysinfo = use<Sysinfo>();
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value given_channel = params["channelId"];
  const bool has_channel =
      !given_channel.is_nil() && !(given_channel.is_text() && given_channel.text().empty());
  Value fr;
  if (on_ios()) {
    fr = sysinfo.machine();
  } else {
    fr = concat(name_of(os()), " ", to_text(sysinfo.os_version()));
  }
  return map({{"si", on_ios() ? sysinfo.pzdid().or_else("") : Value(kAndroidSi)},
              {"ve", CODE_VERSION},
              {"os", name_of(os())},
              {"gameId", pkg_info["game_id"]},
              {"channelId", has_channel ? given_channel : pkg_info["channel_id"]},
              {"pkgInfo", pkg_info},
              {"fr", fr},
              {"ex", extension_record(pkg_info)},
              {"src", src.is_text() ? src : Value()}});
}

Value QkProtocol::extension_record(const Value& pkg_info) const {
  Sysinfo& sysinfo = use<Sysinfo>();
  const Value versions = pkg_info["versions"];
  const Value screen = sysinfo.screen();
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  const Value ex = map({{"subChannelId", pkg_info["qk_sub_channel_id"]},
                        {"model", sysinfo.model()},
                        {"net", sysinfo.network_type()},
                        {"resX", screen["width"]},
                        {"resY", screen["height"]},
                        {"pzdid", pkg_info["pzdid"]},
                        {"dpfr", versions["os_version"]},
                        {"packageName", pkg_info["pkg_name"]},
                        {"versionName", versions["app_version_name"]},
                        {"versionCode", versions["app_version_code"]},
                        {"scriptVersion", CODE_VERSION},
                        {"productCode", product.has_text() ? Value(to_lower(product.text())) : Value()},
                        {"traceId", use<Stat>().get_trace_id()}});
  if (on_android()) {
    ex.set("imei", pkg_info["imei"]);
    ex.set("mf", sysinfo.get_manufacturer());
    ex.set("osId", sysinfo.android_id());
  } else if (on_ios()) {
    ex.set("idfa", sysinfo.idfa());
    ex.set("uniqueid", sysinfo.uuid());
    ex.set("sysinfo_mivo_ext_info", sysinfo.sysinfo_mivo_ext_info());
  }
  return ex;
}

void QkProtocol::answer(const std::string& url, const Value& response, const Callback& cb) const {
  Log& log = use<Log>();
  const Value status = response["status"];
  if (status != kHttpOk) {
    log.warn(kTag, "request failed, url: ", url, ", status: ", status);
    cb(false, status.or_else(0), "请求出错");
    return;
  }
  const std::optional<envelope::Reply> reply = envelope::read_reply(response["body"]);
  if (!reply) {
    log.warn(kTag, "request failed, url: ", url, ", body not a valid json");
    cb(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_JSON_DECODE_ERROR, "body not a valid json");
    return;
  }
  if (reply->code != kSuccess) {
    log.warn(kTag, "request failed, url: ", url, ", code: ", reply->code, ", msg: ", reply->msg);
    cb(false, reply->code, reply->msg);
    return;
  }
  cb(true, reply->data);
}

void QkProtocol::set_si(const Value& si) {
  if (si.is_nil()) return use<Log>().warn(kTag, "set_si failed, si is nil");
  // It goes with every request of the protocol.
  require(json::encode(si).has_value(), "si must be what JSON carries");
  si_ = si;
  stored_si_.set(si);
}

Value QkProtocol::get_si() {
  if (!si_.is_nil() && si_ != "") return si_;
  return stored_si_.get().or_else("");
}

void QkProtocol::describe(Exports& exports) {
  exports.function("post",
                   [this](std::string_view api, const Value& params, Callback cb, const Value& src,
                          const Value& use_scene) { post(api, params, std::move(cb), src, use_scene); });
  exports.function("set_env", &QkProtocol::set_env);
  exports.function("set_si", &QkProtocol::set_si);
  exports.function("get_si", &QkProtocol::get_si);
  exports.constant(
      "ENV", map({{"DEBUG", ENV::DEBUG}, {"RELEASE", ENV::RELEASE}, {"PRE_RELEASE", ENV::PRE_RELEASE}}));
  const Value services = map();
  for (const Api& api : kApis) services.set(api.member, api.name);
  exports.constant("SERVICE", services);
  exports.constant("URL_BASE", bases_table(settings().platform_bases));
  exports.constant("URL_BASE_PRE_RELEASE", bases_table(settings().platform_pre_release_bases));
  exports.constant("URL_BASE_DEBUG", bases_table(settings().platform_debug_bases));
}

void QkApi::get_community_info(const Value& scene, Callback cb) {
  use<QkProtocol>().post(QkProtocol::SERVICE::GAME_COMMUNITY_INFO, map({{"sceneCode", scene}}),
                         std::move(cb));
}

void QkApi::describe(Exports& exports) { exports.function("get_community_info", &QkApi::get_community_info); }

}  // namespace vuvodez
