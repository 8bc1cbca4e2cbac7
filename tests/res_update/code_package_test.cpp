#include "sandbox/backend/config_center_service.h"
#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kManager = "res.vuvodez_res_manager";
constexpr std::string_view kUpdate = "res.vuvodez_vesk_update";

class CodePackageTest : public SdkTest {
 protected:
  Value stored_path() {
    return LazyKeyStore(sdk(), std::string(host_names::kCodePackagePath), {.permanent = false}).get();
  }
  // The resource statistics of that action.
  static size_t count(Analytics& analytics, std::string_view action) {
    size_t found = 0;
    for (const Value& event : analytics.events("sdk.vesk.action")) found += event["action"] == action ? 1 : 0;
    return found;
  }
  Values run_init() {
    const Spy reply;
    call(kManager, "init", {map(), reply});
    settle();
    return reply.only();
  }
};
VUVODEZ_ON_EVERY_OS(CodePackageTest);

TEST_P(CodePackageTest, WithoutAnUpdateTheHostLoadsThePackagedCode) {
  // Off on a PC, and switched off everywhere until the configuration centre says otherwise.
  backend().service<ConfigCenterService>().publish(
      "bz_custom_res", map({{"vuvodez_vesk", map({{"key", "vuvodez_vesk"}, {"version", "9.0"}})}}));
  Analytics analytics(*this);
  EXPECT_EQ(show(run_init()),
            R"([{"code":200,"data":{"res_updated":false},"result":true,"type":"formatted"}])");
  EXPECT_EQ(show(stored_path()), R"("")");
  EXPECT_TRUE(call(kUpdate, "get_res_location").first().is_nil());
  EXPECT_EQ(show(call(kUpdate, "get_bundle_res_info")),
            concat(R"([{"key":"vuvodez_vesk","version":")", CODE_VERSION, R"("}])"));
  EXPECT_EQ(count(analytics, "res_update_warn"), 1u);
  EXPECT_EQ(count(analytics, "vesk_update_succ"), 1u);
  EXPECT_TRUE(analytics.actions("res_update").empty());
}

TEST_P(CodePackageTest, APackageNoNewerThanThePackagedCodeIsNotFetched) {
  backend().service<ConfigCenterService>().publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
  backend().service<ConfigCenterService>().publish(
      "bz_custom_res", map({{"vuvodez_vesk", map({{"key", "vuvodez_vesk"}, {"version", "2.23.37.3"}})}}));
  Analytics analytics(*this);
  const Values reply = run_init();
  EXPECT_TRUE(includes(reply[0], R"({"result":true,"data":{"res_updated":false}})")) << show(reply);
  EXPECT_TRUE(analytics.actions("res_update").empty());
}

}  // namespace
}  // namespace vuvodez::test
