#include "vuvodez/res/predownload/predownload_shell.h"

#include "tests/support/analytics.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kShell = "predownload.vuvodez_predownload";

class PredownloadShellTest : public SdkTestOn<Os::kAndroid> {
 protected:
  Value run_mode() { return use<PackageInfo>().get_pkg_info()["cloud_game_runmode"]; }
};

TEST_F(PredownloadShellTest, StartsTheSdkAndRepliesToTheHost) {
  const Spy reply;
  call(kShell, "vm_init", {map({{"url", "https://act.example.com/reserve"}}), reply});
  settle();
  ASSERT_GE(reply.count(), 1u);
  EXPECT_TRUE(includes(reply.calls()[0][0], R"({"code":200,"msg":"init succ","data":{"vm":"predownload"}})"))
      << show(reply.calls()[0]);
  EXPECT_EQ(show(run_mode()), R"("predownload")");
}

TEST_F(PredownloadShellTest, TheConfirmationMarksTheNextStartAsFinished) {
  EXPECT_EQ(show(call(kShell, "is_confirmed_to_finish")), "[false]");
  Analytics analytics(*this);
  call(kShell, "start_game_from_webview");
  EXPECT_EQ(show(call(kShell, "is_finish_predownload")), "[true]");
  EXPECT_EQ(analytics.bizids("predownload_transform_confirm").size(), 1u);

  restart();
  use<PredownloadShell>();
  const Spy done;
  call("vendors.predownload", "init", {map(), done});
  EXPECT_EQ(show(done.only()), "[true]");
  EXPECT_EQ(show(run_mode()), R"("predownload_finish")");
  EXPECT_EQ(analytics.bizids("predownload_transform_finish").size(), 1u);
}

TEST_F(PredownloadShellTest, RemoteOptionsWinOverTheShellsOwn) {
  call(kShell, "vm_init",
       {map({{"options", map({{"use_cutout", true}, {"a", 1}})}, {"orientation", "landscape"}}), Spy()});
  const Value merged =
      call(kShell, "merge_webview_options", {map({{"hide_close_btn", false}, {"b", 2}}), map({{"a", 3}})})
          .first();
  EXPECT_TRUE(includes(
      merged, R"({"use_fragment":true,"hide_close_btn":true,"use_cutout":true,"disable_backkey_press":true,
                                  "screen_orientation":"landscape","a":3,"b":2})"))
      << show(merged);
}

}  // namespace
}  // namespace vuvodez::test
