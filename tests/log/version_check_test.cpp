/*
 * Checks how version strings are ordered and what an outdated SDK does to a starting game. The
 * first part feeds pairs straight to compare_versions. The second sets versions on the simulated
 * device and follows the check through its script result, its analytics summary and the game's
 * initialisation. Expectations differ by system because the minimum versions do.
 */
#include "vuvodez/log/version_check.h"

#include <map>

#include "sandbox/host/device_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"

namespace vuvodez::test {
namespace {

// Dotted parts are compared from the left, a longer part winning before bytes are looked at: "10"
// beats "9", and "01" beats "1". Equal lengths go by unsigned byte, so 0xc3 is above "z". The
// count of parts decides last, as in "1.0" over "1". The empty part in "1..2" is skipped, yet
// "..." still ranks above "".
TEST(CompareVersionsTest, ComparesLengthThenBytesThenCount) {
  const struct {
    std::string_view a, b;
    int order;
  } cases[] = {{"1.10", "1.9", 1}, {"1.9.9", "1.10", -1}, {"1.0", "1", 1}, {"2.0.25", "2.0.25", 0},
               {"01", "1", 1},     {"1.a", "1.9", 1},     {"", "1", -1},   {"", "", 0},
               {"1..2", "1.2", 0}, {"...", "1", -1},      {"...", "", 1},  {"\xc3", "z", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

class VersionCheckTest : public GameTest {
 protected:
  void install(const std::string& sdk, const std::string& version) {
    host().service<DeviceService>().profile().sdk_versions[sdk] = version;
  }

  Analytics analytics{*this};
};
VUVODEZ_ON_EVERY_OS(VersionCheckTest);

// REYUN has no installed version, so its result is nil, and LINE has no minimum, so it is left out
// of the summary even at 0.1. Neither fails the check. For VUVODEZ on Android, 2.12.0 passes
// 2.0.25 because "12" is longer than "0".
TEST_P(VersionCheckTest, AnSdkWithoutAVersionOrAMinimumPasses) {
  install("LINE", "0.1");
  const Value vendors = parse(R"({"REYUN":{},"LINE":{}})");
  EXPECT_EQ(show(call("vuvodez_version_check", "check_sdk_version", {vendors})), R"([{"result":true}])");
  const std::map<Os, std::string_view> expected{
      {Os::kAndroid,
       "REYUN-min_ver:1.0.2-curr_ver:nil-result:nil,VUVODEZ-min_ver:2.0.25-curr_ver:2.12.0-result:1,"
       "check_result:true,lua_ver:2.23.37.3"},
      {Os::kIos,
       "REYUN-min_ver:1.0.0-curr_ver:nil-result:nil,VUVODEZ-min_ver:2.0.12-curr_ver:2.12.0-result:1,"
       "VUVODEZ_BASE-min_ver:2.0.5-curr_ver:2.12.0-result:1,check_result:true,lua_ver:2.23.37.3"},
      {Os::kWindows, "VUVODEZ-min_ver:2.1.2-curr_ver:2.12.0-result:1,check_result:true,lua_ver:2.23.37.3"},
  };
  // The map's at throws for a missing key, so a system added to the parameters needs its own entry
  // above.
  EXPECT_EQ(analytics.action("version.check")["comp_ver_stat_result"], expected.at(os()));
}

TEST_P(VersionCheckTest, TheFirstOutdatedSdkEndsInitialisation) {
  // Both SDKs are outdated, which shows that the check stops at the first failure: where JF has a
  // minimum, the result names JF and not VUVODEZ.
  install("JF", "2.0");
  install("VUVODEZ", "1.0");
  game().vendors = map({{"JF", map()}});
  game().try_init();

  EXPECT_EQ(game().inited.only()[0], false);
  EXPECT_EQ(game().inited.only()[1], 7000007);
  // A PC's analytics uploader drops every event beside a native SDK this old.
  if (os() != Os::kWindows) {
    EXPECT_TRUE(includes(analytics.action("version.check"), R"({"result":false,"type":"base#ver_check"})"));
  }
  // A PC has no minimum for the analytics SDK, so there the native SDK fails.
  EXPECT_TRUE(includes(use<VersionCheck>().check_sdk_version(game().vendors).to_value(),
                       os() == Os::kWindows
                           ? R"({"result":false,"sdk_name":"VUVODEZ","current_sdk_version":"1.0"})"
                           : R"({"result":false,"sdk_name":"JF","current_sdk_version":"2.0"})"));
}

}  // namespace
}  // namespace vuvodez::test
