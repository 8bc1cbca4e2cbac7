#include "vuvodez/webview/toolbar.h"

#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class ToolbarTest : public SdkTestOn<Os::kIos> {
 protected:
  const Toolbar& toolbar() { return use<Toolbar>(); }
};

Value with_item(std::string_view item) {
  return parse(concat(R"({"portrait":{"bottom_bar":{"background_color":"#112233","items":[)", item, "]}}}"));
}

std::string types_of(const Value& bar) {
  std::string types;
  for (const Value& item : bar["items"].items()) types += item["type"].text() + " ";
  return types;
}

TEST_F(ToolbarTest, ThemesAreValidAndOnlyTheFullOnesHaveATitle) {
  use<Config>().set_config("lang", "ja");
  for (std::string theme : {"light", "dark", "light_bottom", "dark_bottom", "other"}) {
    const Value bars = toolbar().default_toolbar_theme(theme);
    SCOPED_TRACE(theme);
    EXPECT_EQ(toolbar().toolbar_checker(bars), bars);
    EXPECT_EQ(types_of(bars["portrait"]["top_bar"]), theme == "light" || theme == "dark" ? "title " : "");
    EXPECT_EQ(types_of(bars["landscape"]["bottom_bar"]), "backward forward reload space close ");
    const Value bar = bars["portrait"]["bottom_bar"];
    EXPECT_EQ(bar["background_color"], theme.starts_with("dark") ? "#FF000000" : "#FFFFFFFF");
    EXPECT_EQ(bar["items"].at(3)["title"]["text"], "閉じる");
  }
}

TEST_F(ToolbarTest, TheCheckerFillsInDefaults) {
  const Value checked = toolbar().toolbar_checker(with_item(
      R"({"type":"title","align":"left","icon":{"color":"#FF112233"},"title":{"color":"#112233","font_size":-1}})"));
  EXPECT_TRUE(
      includes(checked["portrait"]["bottom_bar"]["items"].at(0),
               R"({"icon":{"height":24,"width":24},"title":{"align":"center","bold":true,"font_size":18}})"));
}

TEST_F(ToolbarTest, TheCheckerNamesEveryFault) {
  use<Log>().open_log(true);
  const std::pair<Value, std::string> cases[] = {
      {Value(), " toolbar is nil"},
      {map(), " no available landscape/portrait config"},
      {parse(R"({"landscape":{}})"), " no available top_bar/bottom_bar config"},
      {with_item(""), "bottom_bar.items should be an array and not empty; "},
      {with_item("7"), "item type is nil; item.align is nil;"},
      {with_item(R"({"type":"more","align":"up"})"),
       "item type:more is not available; item.align:up is not available; "},
      {with_item(R"({"type":"close","align":"left","icon":{"color":"#FFF","width":"9"}})"),
       "close.icon.color:#FFF is not ARGB or RGB string; item.icon.width:9(string) is not a number value; "},
      {with_item(R"({"type":"close","align":"left","title":{"bold":1}})"),
       "close.title.color is nil or not a string; item.title.bold:1(number) is not a boolean value; "},
  };
  for (const auto& [config, faults] : cases) {
    EXPECT_TRUE(toolbar().toolbar_checker(config).is_nil()) << faults;
    EXPECT_EQ(logged("toolbar error, code:7031001, msg:" + faults), 1) << faults;
  }
}

TEST_F(ToolbarTest, AReplacementChangesOnlyAttributesThatExist) {
  const Value bars = toolbar().default_toolbar_theme("light");
  const std::string before = show(bars);
  for (const char* idle :
       {R"({"type":"close","key":"badge","value":1})", R"({"key":"visible","value":false})",
        R"({"type":"reload","key":"title.text","value":"x"})"}) {
    EXPECT_EQ(show(toolbar().update_toolbar_with_type(bars, parse(idle))), before) << idle;
  }
  toolbar().update_toolbar_with_type(bars, parse(R"({"type":"close","key":"title.text","value":"Back"})"));
  toolbar().update_toolbar_with_type(bars, parse(R"({"type":"top_bar","key":"visible"})"));
  EXPECT_EQ(bars["portrait"]["bottom_bar"]["items"].at(3)["title"]["text"], "Back");
  EXPECT_EQ(bars["landscape"]["bottom_bar"]["items"].at(4)["title"]["text"], "Back");
  EXPECT_FALSE(bars["portrait"]["top_bar"].has("visible"));
}

}  // namespace
}  // namespace vuvodez::test
