#include "vuvodez/account/user_center/protocol.h"

#include <algorithm>
#include <array>
#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

using SERVICE = UserCenterProtocol::SERVICE;
using SERVICE_TYPE = UserCenterProtocol::SERVICE_TYPE;

constexpr std::string_view kTag = "zq#usercenter_protocal";
constexpr std::string_view kClientPath = "client";
constexpr std::string_view kMivoClientPath = "mivoclient";

constexpr std::string_view kAccount = SERVICE_TYPE::ACCOUNT_CENTER;
constexpr std::string_view kEdge = SERVICE_TYPE::EDGE_CENTER;
constexpr std::string_view kPay = SERVICE_TYPE::QK_PAY;
constexpr std::string_view kNoType;

// What an api sends as its si while there is none.
enum class WithoutSi { kEmpty, kDeviceId };

struct Api {
  std::string_view member;
  std::string_view name;
  std::string_view service_type = kNoType;
  WithoutSi without_si = WithoutSi::kEmpty;
};

constexpr std::array<Api, 19> kApis{{
    {"BIND", SERVICE::BIND, kAccount},
    {"BIND_LIST", SERVICE::BIND_LIST, kAccount},
    {"LOGIN", SERVICE::LOGIN, kAccount},
    {"CONFIG_CHECK", SERVICE::CONFIG_CHECK, kAccount},
    {"SYS_DEVICE_INIT", SERVICE::SYS_DEVICE_INIT, kAccount},
    {"VERSION_UPDATE_CHECK", SERVICE::VERSION_UPDATE_CHECK, kAccount, WithoutSi::kDeviceId},
    {"GET_USER_IP_INFO", SERVICE::GET_USER_IP_INFO, kAccount},
    {"SDK_RES_CHECK", SERVICE::SDK_RES_CHECK, kAccount, WithoutSi::kDeviceId},
    {"GUEST_LOGIN", SERVICE::GUEST_LOGIN, kAccount},
    {"CLOUD_RES_LOCK", SERVICE::CLOUD_RES_LOCK, kEdge},
    {"CLOUD_CONFIG", SERVICE::CLOUD_CONFIG, kEdge},
    {"CLOUD_CHECK", SERVICE::CLOUD_CHECK, kEdge},
    {"RESERVER_CHECK", SERVICE::RESERVER_CHECK, kEdge},
    {"GWPC_ORDER_CREATE", SERVICE::GWPC_ORDER_CREATE, kPay},
    {"HEART_BEAT", SERVICE::HEART_BEAT, kNoType, WithoutSi::kDeviceId},
    {"TOKEN_EXCHANGE", SERVICE::TOKEN_EXCHANGE, kNoType, WithoutSi::kDeviceId},
    {"GAME_DISPLAY_INFOS", SERVICE::GAME_DISPLAY_INFOS},
    {"REFRESH_TOKEN", SERVICE::REFRESH_TOKEN, kNoType, WithoutSi::kDeviceId},
    {"ST_LOGIN", SERVICE::ST_LOGIN, kNoType, WithoutSi::kDeviceId},
}};

// An unknown name has no service type.
Api api_named(std::string_view name) {
  const auto found =
      std::find_if(kApis.begin(), kApis.end(), [&](const Api& api) { return api.name == name; });
  return found == kApis.end() ? Api{} : *found;
}

void describe_tables(Exports& exports) {
  const Value services = map(), types = map();
  for (const Api& api : kApis) {
    services.set(api.member, api.name);
    if (api.service_type != kNoType) types.set(api.name, api.service_type);
  }
  exports.constant("SERVICE", services);
  exports.constant("SERVICE_TYPE_MAPPING", types);
  exports.constant("SERVICE_TYPE",
                   map({{"ACCOUNT_CENTER", kAccount}, {"EDGE_CENTER", kEdge}, {"QK_PAY", kPay}}));
  exports.constant("SERVICE_PATH", map({{"CLIENT", kClientPath}, {"MIVO_CLIENT", kMivoClientPath}}));
  exports.constant("SERVICE_PATH_MAPPING", map({{kPay, kMivoClientPath}}));
}

}  // namespace

void UserCenterProtocol::set_si(Text si) {
  si_ = si.value_or("");
  use<Log>().debug(kTag, "set_si: ", si_);
}

void UserCenterProtocol::set_url_base_with_type(Text service_type, Text url_base) {
  const std::string type(service_type.value_or(""));
  if (type.empty()) return use<Log>().warn(kTag, "set_url_base_with_type failed, with service_type nil");
  if (url_base) {
    url_bases_[type] = *url_base;
  } else {
    url_bases_.erase(type);
  }
}

void UserCenterProtocol::post(Text api, const Value& params, Callback cb) {
  post_to(url_of(api.value_or("")), api, params, std::move(cb));
}

void UserCenterProtocol::post_to(std::string_view url, Text api, const Value& params, Callback cb,
                                 const Value& log_config) {
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value body = envelope::request(sdk(), client_block(api.value_or(""), pkg_info), params);
  const Value options = map({{"headers", headers(pkg_info)}, {"trace", true}, {"_log_config", log_config}});
  if (api == SERVICE::CONFIG_CHECK) {
    options.set("opentracing", map({{"span_buz", "init"}, {"reference", "child_of"}}));
  }
  use<Log>().debug(kTag, "post to ", url, ", body: ", body, ", headers: ", options["headers"]);

  use<HttpClient>().post(
      url, options, CT_JSON, body, [this, url = std::string(url), cb](const Value& response) {
        envelope::answer(sdk(), kTag, url, response["status"].integer_or(0), response["body"], cb);
      });
}

std::string UserCenterProtocol::url_of(std::string_view api) const {
  const std::string query = envelope::query(sdk(), CODE_VERSION);
  const std::string_view type = api_named(api).service_type;
  if (const auto base = url_bases_.find(type); base != url_bases_.end()) {
    return concat(base->second, "/", type == kPay ? kMivoClientPath : kClientPath, "/", api, query);
  }
  const std::string site =
      use<Config>().get_config(config_key::DOMAIN_ACCOUNT_CENTER).text_or(settings().user_center_site);
  return concat(site, "/", kMivoClientPath, "/", api, query);
}

Value UserCenterProtocol::client_block(std::string_view api, const Value& pkg_info) const {
  const bool sends_device_id = si_.empty() && api_named(api).without_si == WithoutSi::kDeviceId;
  return map({{"si", sends_device_id ? use<Sysinfo>().pzdid().text_or("") : si_},
              {"ve", CODE_VERSION},
              {"os", name_of(os())},
              {"gameId", pkg_info["game_id"]},
              {"pkgInfo", pkg_info},
              {"channelId", pkg_info["channel_id"]},
              {"subChannelId", pkg_info["qk_sub_channel_id"]}});
}

Value UserCenterProtocol::headers(const Value& pkg_info) const {
  const Value versions = pkg_info["versions"];
  Value headers = map({{"did", use<Md5>().sumhexa(use<Sysinfo>().pzdid().text())},
                       {"gid", pkg_info["game_id"]},
                       {"gver", versions["app_version_name"]},
                       {"os", pkg_info["os"]},
                       {"ch", ""},
                       {"cver", versions["code_version"]}});
  headers.update(versions);
  return headers;
}

void UserCenterProtocol::describe(Exports& exports) {
  exports.function("set_si", &UserCenterProtocol::set_si);
  exports.function("set_url_base_with_type", &UserCenterProtocol::set_url_base_with_type);
  exports.function("post", &UserCenterProtocol::post);
  exports.function("post_to", &UserCenterProtocol::post_to);
  describe_tables(exports);
}

}  // namespace vuvodez
