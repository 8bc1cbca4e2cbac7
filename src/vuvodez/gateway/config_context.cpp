#include "vuvodez/gateway/config_context.h"

#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kOverseasBrand = "zindra";
constexpr std::string_view kHomeBrand = "orvani";
constexpr std::string_view kHomeArea = "cn";

}  // namespace

void ConfigContext::follow_session() {
  const Callback on_leave = [this] {
    ids_ = {};
    set_role({});
  };
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::LOGIN, [this](const Value& user) { on_login(user); });
  topics.subscribe(topic::quarvel::LOGOUT, on_leave);
  topics.subscribe(topic::quarvel::EXIT, on_leave);
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO_WITH_TYPE,
                   [this](const Value& player) { set_role(player); });
  topics.subscribe(topic::quarvel::PLAYER_OFFLINE, [this] { set_role({}); });
}

const Value& ConfigContext::context() {
  if (!context_.is_nil()) return context_;
  const Value environment = use<Stat>().env_info();
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  const Value device = table_or_empty(environment["devInfo"]);
  const Value game = environment["gmInfo"];
  complete_device(device, pkg_info);
  if (game.is_table()) game.update(pkg_info["versions"]);

  account_ = environment["accInfo"];
  context_ = map({{"runId", sdk().uuid()},
                  {"accInfo", account_},
                  {"devInfo", device},
                  {"chInfo", environment["chInfo"]},
                  {"gmInfo", game},
                  {"roleInfo", role_}});
  return context_;
}

void ConfigContext::complete_device(const Value& device, const Value& pkg_info) const {
  using namespace PKG_INFO_KEY;  // NOLINT
  if (use<Config>().is_multi_region()) {
    const Value entry = use<CdnConfig>().get_current_cdn_config();
    if (!entry.is_nil()) device.set(KEY_SKYREL, entry["ext"]["skyrel_info"]["brand"].or_else(kOverseasBrand));
  } else {
    if (!pkg_info[KEY_SKYREL].has_text()) device.set(KEY_SKYREL, kHomeBrand);
    if (!device["publishArea"].has_text()) device.set("publishArea", kHomeArea);
  }
  for (std::string_view key :
       {KEY_CLOUD_GAME_MODE, KEY_INSTANT_MODE, KEY_INSTALL_REFERRER, KEY_CLOUD_GAME_RUN_MODE}) {
    device.set(key, pkg_info[key]);
  }
}

void ConfigContext::reset() {
  context_ = {};
  role_ = {};
}

void ConfigContext::on_login(const Value& user) {
  ids_ = {user["uid"].or_else(""), user["pid"].or_else(""), user["platform"].or_else("")};
  set_role({});

  account_ = table_or_empty(account_);
  account_.set("accountId", user["uid"]);
  account_.set("chuid", user["pid"]);
  account_.set("chUserType",
               ids_.platform.has_text() ? ids_.platform : Value(use<PackageMeta>().get_channel()));
  if (!context_.is_nil()) context_.set("accInfo", account_);
}

// Without a player the role's own fields are all empty.
void ConfigContext::set_role(const Value& player) {
  role_ = map({{"serverId", player["server_id"].or_else("")},
               {"serverName", player["server_name"].or_else("")},
               {"playerId", player["player_id"].or_else("")},
               {"playerName", player["player_name"].or_else("")},
               {"playerLevel", player["player_level"].or_else("")},
               {"uid", ids_.uid},
               {"chuid", ids_.pid},
               {"chUserType", ids_.platform}});
  if (!context_.is_nil()) context_.set("roleInfo", role_);
}

}  // namespace vuvodez
