/*
 * Follows the tabs of the floating game box from start through login and role to logout, as seen
 * in the updates sent to the native side. The config centre supplies tabs and texts, and the
 * sign-in state decides which of them go out. An update is read from the recorded calls, so it
 * must be looked at before take_updates() forgets them.
 */
#include "vuvodez/vendors/ads/gamebox.h"

#include "sandbox/backend/config_center_service.h"
#include "tests/ads/ads_fixture.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class GameBoxTest : public GameTest {
 protected:
  // Published before any init, which reads it. The three tabs have showScene 0, 1 and 2, and
  // appear in turn at start, after the account login and after the role has entered.
  GameBoxTest() {
    host().service<SamplePackage>().add_sdk("GAMEBOX");
    game().vendors = map({{"GAMEBOX", map({{"position", 0.3}, {"align", "left"}})}});
    backend().service<ConfigCenterService>().publish("usercenter_cn", parse(R"({
        "game_box_tab": [
          {"sysCode": "announcement", "name": "news", "url": "https://news.box.example/a", "showScene": 0,
           "badgeAppId": "app-1", "badgeTreeId": "tree-1", "ext": {"ann_type": 3, "jump": 0}},
          {"sysCode": "account", "name": "me", "url": "https://me.box.example/", "showScene": 1},
          {"sysCode": "bbs", "name": "forum", "url": "https://bbs.box.example/", "showScene": 2, "badgeAppId": ""}],
        "game_box_i18n": {"account.me": "My account", "copied.label": "Copy"}})"));
  }

  // The names of the tabs of each update, and forgets them.
  std::vector<std::string> take_updates() {
    // One string per update, each name followed by a space, so two tabs read "news My account ".
    std::vector<std::string> updates;
    for (const Value& update : sent(host(), "GAMEBOX", "CAST_UPDATE_GAMEBOX")) {
      std::string names;
      for (const Value& tab : update["gamebox_config"]["game_box_tab"].items())
        names += to_text(tab["name"]) + " ";
      updates.push_back(names);
    }
    channel(host(), "GAMEBOX").forget_calls();
    return updates;
  }
  // Call it before take_updates(), after which there is no last call left to read.
  Value last_update() { return sent(host(), "GAMEBOX", "CAST_UPDATE_GAMEBOX").back(); }
};
VUVODEZ_ON_EVERY_OS(GameBoxTest);

TEST_P(GameBoxTest, TheTabsGrowWithTheLoginAndTheRoleAndShrinkAtLogout) {
  game().init();
  const Value first = last_update();
  // The text "account.me" names a tab by sysCode and name, and turns "me" into "My account" below.
  // "copied.label" fits no tab and is passed on.
  EXPECT_TRUE(includes(first, R"({"floater_config":{"position":0.3,"align":"left"},"user_info":{},
                                  "gamebox_config":{"game_box_i18n":{"copied.label":"Copy"}}})"));
  EXPECT_TRUE(
      includes(first["gamebox_config"]["game_box_tab"].at(0),
               R"({"badgeAppId":"platform/announcement","badgeTreeId":"login","ext":{"ann_type":3}})"));
  const Value injection = first["gamebox_config"]["webview_config"]["injection"];
  EXPECT_TRUE(includes(injection["news.box.example"], R"({"startupData":{"init_params":{}}})"));
  EXPECT_EQ(first["gamebox_config"]["webview_config"]["options"]["use_cutout"].is_true(), os() == Os::kIos);
  EXPECT_EQ(take_updates().back(), "news ");

  game().acquire();
  EXPECT_EQ(take_updates().back(), "news My account ");
  game().enter();
  const Value entered = last_update();
  // Compares the whole list, not just its end: entering must cause a single update, with no step
  // in between.
  EXPECT_EQ(take_updates(), (std::vector<std::string>{"news My account forum "}));
  EXPECT_EQ(entered["user_info"]["uid"], use<Gateway>().user_info()["uid"]);

  // Coming online again changes nothing that is shown, so no update may follow.
  use<Topics>().publish(topic::quarvel::PLAYER_ONLINE, "token-again");
  EXPECT_TRUE(take_updates().empty());
  use<Gateway>().logout(false);
  settle();
  EXPECT_EQ(take_updates().back(), "news ");
}

TEST_P(GameBoxTest, TheGameShowsAndAsksThroughTheNativeSide) {
  game().init();
  // Answers for the floater alone. The question about the game box has no scripted answer and must
  // come out as false.
  channel(host(), "GAMEBOX").on("SYNC_ISSHOWING_FLOATER", [](const ChannelCall&) {
    return map({{"value", true}});
  });
  GameBox& box = use<GameBox>();
  box.show_gamebox();
  box.hide_floater();
  box.update_badge(map({{"id", 1}}));
  EXPECT_TRUE(box.is_showing_floater());
  EXPECT_FALSE(box.is_showing_gamebox());
  EXPECT_EQ(channel(host(), "GAMEBOX").calls("SYNC_SHOW_GAMEBOX").size(), 1u);
  EXPECT_EQ(show(sent(host(), "GAMEBOX", "CAST_UPDATE_BADGE")), R"([{"id":1}])");
  EXPECT_FALSE(box.update_gamebox_config(map({{"game_box_i18n", map()}}), map()));
}

}  // namespace
}  // namespace vuvodez::test
