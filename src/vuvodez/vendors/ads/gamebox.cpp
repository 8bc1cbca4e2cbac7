/*
 * Assembles the record from which the native game box draws its tabs and sends it over the GAMEBOX
 * channel. `init` subscribes to session topics and to remote configuration, and each of these
 * leads to `update_gamebox_config`, which filters the tabs by the player's present scene. Two
 * measures of progress exist side by side: `state_` decides whether a topic causes a rebuild,
 * while `scene` is read from the session and decides which tabs are included. The show, hide and
 * badge methods are thin commands to the same channel.
 */
#include "vuvodez/vendors/ads/gamebox.h"

#include "vuvodez/account/history/skyrel_history.h"
#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/page_bridge.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "gamebox#";
constexpr std::string_view kChannel = "GAMEBOX";

Value syscode_table() {
  using namespace gamebox_syscode;  // NOLINT
  return map({VUVODEZ_NAMED(ANNOUNCEMENT), VUVODEZ_NAMED(ACCOUNT), VUVODEZ_NAMED(ACTIVITY),
              VUVODEZ_NAMED(BBS), VUVODEZ_NAMED(EXCHANGE), VUVODEZ_NAMED(CUSTOMER)});
}

Value state_table() {
  using S = GameBox::State;
  // A scoped enum does not convert to int by itself, hence the casts; the game sees the numbers 0
  // to 3.
  return map({{"NOT_INIT", static_cast<int>(S::NOT_INIT)},
              {"INITED", static_cast<int>(S::INITED)},
              {"ACCOUNT_LOGINED", static_cast<int>(S::ACCOUNT_LOGINED)},
              {"PLAYER_LOGINED", static_cast<int>(S::PLAYER_LOGINED)}});
}

// Present and not empty; ids may come as numbers.
bool is_given(const Value& id) { return !id.is_nil() && to_text(id) != ""; }

// The badge query of a tab, which for an announcement tab also moves the tab onto the announcement badges.
Value badge_query(const Value& tab) {
  // The query takes the tab's own tree id before the tab is changed below. Were it built
  // afterwards, an announcement tab would ask for TYPE_GAMEBOX instead of its own tree.
  const Value query = map({{"app_id", tab["badgeAppId"]}, {"tree_id", tab["badgeTreeId"].or_if_nil("")}});
  if (tab["sysCode"] != gamebox_syscode::ANNOUNCEMENT) return query;
  query.set("app_id", badge_anns::APP_ANNOUNCEMENT);
  if (tab["ext"].is_table()) query.set("ann_type", tab["ext"]["ann_type"]);
  tab.set("badgeAppId", badge_anns::APP_ANNOUNCEMENT);
  tab.set("badgeTreeId", badge_anns::TYPE_GAMEBOX);
  return query;
}

}  // namespace

GameBox::GameBox(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<GameBox>()) {}

std::string GameBox::config_namespace() {
  return std::string(use<Config>().is_multi_region() ? NAMESPACE::USERCENTER_OVERSEA
                                                     : NAMESPACE::USERCENTER_CN);
}

int GameBox::scene() {
  const Session& session = use<Session>();
  const bool is_logged_in =
      is_given(session.USER_INFO.get("uid")) && is_given(session.USER_INFO.get("token"));
  const bool is_in_game = is_given(session.PLAYER_INFO.get("player_id"));
  // The two facts are simply added, so a `player_id` without a uid and token also gives 1. Both
  // the uid and the token are needed for the login to count.
  return (is_logged_in ? 1 : 0) + (is_in_game ? 1 : 0);
}

bool GameBox::update_gamebox_config(const Value& config, const Value& params) {
  if (!config["game_box_tab"].is_table()) {
    use<Log>().debug(kTag, "no game_box_tab in the configuration");
    return false;
  }
  const Value auth = use<SkyrelHistory>().get_auth_info();
  const Value startup_data = map({{"init_params", table_or_empty(params)},
                                  {"skyrelToken", auth["skyrelToken"]},
                                  {"accountId", auth["accountId"]}});
  Web& web = use<Web>();
  // The options must be complete before the loop, because each page's injection copies
  // `transparent` from them.
  const Value options = web.get_fill_default_options(map());
  if (on_ios()) options.set("use_cutout", true);
  const Value injection = map();
  const Value i18n = config["game_box_i18n"].is_table() ? config["game_box_i18n"] : map();
  const int current_scene = scene();

  const Value tabs = list();
  const Value queries = list();
  for (const Value& tab : config["game_box_tab"].items()) {
    // `showScene` is the lowest scene in which a tab appears: a tab with 1 is skipped at scene 0
    // and kept at 1 and 2. Without a number it counts as 0 and is shown from the start.
    if (!tab.is_map() || tab["showScene"].number_or(0) > current_scene) continue;
    if (tab["url"].is_text()) {
      if (const auto host = url::parse(tab["url"].text()).host) {
        // Start-up data is keyed by host, not by tab. Two tabs on one host share an entry, which
        // does no harm as both would write the same content. A tab whose address has no host gets
        // no entry but is still sent.
        injection.set(*host, map({{"startupData", startup_data}, {"transparent", options["transparent"]}}));
      }
    }
    // The title is looked up by code and name together: a tab with code "bbs" and name "forum"
    // reads "bbs.forum". When there is no such entry, the name from the configuration stays.
    const Value title = i18n[concat(to_text(tab["sysCode"]), ".", to_text(tab["name"]))];
    if (!title.is_nil()) tab.set("name", title);
    // An announcement tab without a `badgeAppId` makes no query, so it is not moved to the
    // announcement badges either.
    if (is_given(tab["badgeAppId"])) queries.push(badge_query(tab));
    tabs.push(tab);
  }
  use<BadgeManager>().batch_get_tree(queries);
  // This follows the loop because it works on the finished set of hosts.
  web.fill_injection_with_common_params(injection, options);

  const Value user = use<Session>().USER_INFO.clone();
  send("CAST_UPDATE_GAMEBOX",
       map({{"gamebox_config", map({{"game_box_tab", tabs},
                                    {"webview_config", map({{"injection", injection}, {"options", options}})},
                                    {"game_box_i18n", i18n}})},
            {"user_info", user.is_table() ? user : map()},
            {"floater_config", floater_config_}}));
  return true;
}

void GameBox::scene_handler() {
  const Value record = use<ConfigCenter>().get_config(config_namespace());
  update_gamebox_config(record["config"], map());
}

// `state_` is read when the topic arrives, not when it is subscribed, and it moves to `next` even
// if no rebuild took place. For example, going online at ACCOUNT_LOGINED (2) rebuilds and moves to
// 3; a second such topic finds 3 outside the range 0 to 2 and rebuilds nothing. The session must
// already hold its new values by then, since the rebuild reads the scene from it.
Callback GameBox::on_state_topic(State lowest, State highest, State next) {
  return [this, lowest, highest, next] {
    if (state_ >= lowest && state_ <= highest) scene_handler();
    state_ = next;
  };
}

void GameBox::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  use<PageBridge>().init();
  // The flag lets a repeated `init` skip these subscriptions, which would otherwise be made again.
  if (!std::exchange(is_following_, true)) {
    Topics& topics = use<Topics>();
    topics.subscribe(topic::quarvel::INITED,
                     on_state_topic(State::NOT_INIT, State::PLAYER_LOGINED, State::INITED));
    topics.subscribe(topic::quarvel::ACQUIRE,
                     on_state_topic(State::INITED, State::PLAYER_LOGINED, State::ACCOUNT_LOGINED));
    topics.subscribe(topic::quarvel::LOGOUT,
                     on_state_topic(State::INITED, State::PLAYER_LOGINED, State::INITED));
    topics.subscribe(topic::quarvel::PLAYER_OFFLINE,
                     on_state_topic(State::INITED, State::PLAYER_LOGINED, State::ACCOUNT_LOGINED));
    topics.subscribe(topic::quarvel::PLAYER_ONLINE,
                     on_state_topic(State::NOT_INIT, State::ACCOUNT_LOGINED, State::PLAYER_LOGINED));
  }
  const Value options = opt.record();
  // The floater settings have to be in place before the first send below, which includes them. If
  // either value is missing, the earlier settings are kept.
  if (!options["position"].is_nil() && !options["align"].is_nil()) {
    floater_config_ = map({{"position", options["position"]}, {"align", options["align"]}});
  }
  ConfigCenter& config_center = use<ConfigCenter>();
  config_center.subscribe(config_namespace(), on_config_changed_);
  const bool is_sent = update_gamebox_config(config_center.get_config(config_namespace())["config"], map());
  use<BadgeManager>().init();
  // Waiting for the first data makes sense only while none has arrived. If it is there but lists
  // no tabs, the subscription above brings any later change.
  if (!is_sent && !config_center.is_data_inited()) {
    use<Topics>().subscribe(topic::config_center::DATA_INITED, on_config_inited_);
  }
  cb(true);
}

void GameBox::send(std::string_view command, const Value& record) {
  use<Zuvoze>().cast(kChannel, command, record.is_nil() ? map() : record);
}

bool GameBox::ask(std::string_view command) {
  // Only the truth of `value` in the native answer counts, so an answer without one reads as
  // false.
  return use<Zuvoze>().sync_call(kChannel, command, map())["value"].truthy();
}

// The show and hide commands drop the answer; whether the box or floater is visible has to be
// asked with the `is_showing` methods.
void GameBox::show_gamebox() { ask("SYNC_SHOW_GAMEBOX"); }
void GameBox::hide_gamebox() { ask("SYNC_HIDE_GAMEBOX"); }
void GameBox::show_floater() { ask("SYNC_SHOW_FLOATER"); }
void GameBox::hide_floater() { ask("SYNC_HIDE_FLOATER"); }
void GameBox::update_badge(const Value& record) { send("CAST_UPDATE_BADGE", record); }
bool GameBox::is_showing_gamebox() { return ask("SYNC_ISSHOWING_GAMEBOX"); }
bool GameBox::is_showing_floater() { return ask("SYNC_ISSHOWING_FLOATER"); }

void GameBox::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("SYSCODE", syscode_table());
  // These are the values of `State`; the current `state_` itself is not exported here.
  exports.constant("STATE", state_table());
  exports.function("update_gamebox_config", &GameBox::update_gamebox_config);
  exports.function("show_gamebox", &GameBox::show_gamebox);
  exports.function("hide_gamebox", &GameBox::hide_gamebox);
  exports.function("show_floater", &GameBox::show_floater);
  exports.function("hide_floater", &GameBox::hide_floater);
  exports.function("update_badge", &GameBox::update_badge);
  exports.function("is_showing_gamebox", &GameBox::is_showing_gamebox);
  exports.function("is_showing_floater", &GameBox::is_showing_floater);
}

}  // namespace vuvodez
