#include "vuvodez/runtime/init.h"

#include "sandbox/host/sample_package.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez::test {
namespace {

class InitTest : public SdkTest {
 public:
  const Value& meta() { return host().service<SamplePackage>().meta(); }
  Value setting(std::string_view key) { return use<Config>().get_config(key); }
  void replace_export(std::string_view module, std::string name, Callback function) {
    sdk().catalog().find(module)->set(std::move(name), {.function = std::move(function)});
  }
};
VUVODEZ_ON_EVERY_OS(InitTest);

TEST_P(InitTest, ParametersWinOverTheMetaFile) {
  meta().update(parse(R"({"overseas":1,"publish_area":"jp","server_domain":".example.jp","game_lang":"JA",
                          "district":"JP","app_review_version":"9"})"));
  EXPECT_EQ(use<Init>().env(), "release");
  use<Init>().config("P1", parse(R"({"region":"SG","publish_area":"tw","env":"debug","open_log":true,
                                     "game_id":"42","pc_ad_token":"ad"})"));

  EXPECT_EQ(setting("quarvel"), "https://p1-sg-quarvel.example.com");
  EXPECT_TRUE(use<Config>().is_multi_region());
  EXPECT_EQ(setting("server_domain"), ".example.jp");
  EXPECT_EQ(setting("app_version_update_check"), false);
  EXPECT_EQ(use<Init>().env(), "debug");
  EXPECT_TRUE(use<Log>().is_log_open());
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  EXPECT_TRUE(includes(pkg_info, R"({"game_id":"42","publish_area":"tw","game_lang":"ja","country":"JP",
      "product_code":"P1","region":"SG","channel_id":"998236","versions":{"app_review_version":"9"}})"));
  EXPECT_EQ(pkg_info["pc_ad_token"], os() == Os::kWindows ? "ad" : Value());

  use<Init>().config({}, parse(R"({"region":5,"game_id":""})"));
  EXPECT_EQ(setting("quarvel"), "https://demo-sg-quarvel.example.com");
  EXPECT_EQ(use<PackageMeta>().get_game_id(), "42");
  EXPECT_EQ(use<Init>().env(), "release");
  EXPECT_FALSE(use<Log>().is_log_open());
}

TEST_P(InitTest, ChoosesTheProductCodeAndTheOverseasSwitch) {
  meta().set("overseas", true);
  const struct {
    Value argument;
    const char *params, *product;
  } cases[] = {
      {"a", R"({"overseas":false,"server_env":"b"})", "a"},
      {{}, R"({"overseas":"1","server_env":"b","product_code":"c"})", "b"},
      {{}, R"({"overseas":0,"product_code":"c"})", "c"},
  };
  for (const auto& c : cases) {
    use<Init>().config(c.argument, parse(c.params));
    EXPECT_EQ(use<Init>().get_public_product_code(), c.product);
    EXPECT_FALSE(use<Config>().is_multi_region()) << c.params;
  }
  EXPECT_EQ(error_of([&] { use<Init>().config(7); }), "error config option");
}

TEST_P(InitTest, AMissingOrMalformedMetaFileFailsConfig) {
  for (const char* text : {"", R"({"game_id": )"}) {
    host().service<SamplePackage>().set_file_text(text);
    EXPECT_EQ(error_of([&] { use<Init>().config("p1"); }), "Read sdkconfig.json fail!!!") << text;
    EXPECT_TRUE(use<Init>().get_public_product_code().is_nil()) << text;
  }
}

TEST_P(InitTest, ComponentsGetTheirLatestArgumentsUntilOneFails) {
  const Spy chat, block;
  replace_export("chat.vuvodez_chat", "init", chat);
  replace_export("push.vuvodez_push", "init", [] { fail("no push"); });
  replace_export("block.vuvodez_block", "init", block);
  use<Init>().config();
  EXPECT_FALSE(use<Init>().is_module_registered("chat"));

  const Value chain = call("vuvodez_init", "chat", {"old"}).first();
  chain["chat"].callback()("handlers", Value(), 3);
  EXPECT_TRUE(use<Init>().is_module_registered("chat"));
  EXPECT_EQ(error_of([&] { use<Init>().push(map()).block().init(); }), "no push");
  EXPECT_EQ(show(chat.only()), R"(["handlers",null,3])");
  EXPECT_EQ(block.count(), 0u);

  EXPECT_EQ(variable("vuvodez_init", "ACCOUNT_CHAT"), "vuvodez_vesk.chat.vuvodez_chat_account");
  EXPECT_EQ(variable("vuvodez_init", "SUBSCRIBE_FRIEND_INITED"), "friend_inited");
}

TEST_P(InitTest, ExtensionFunctionsJoinTheGatewayUnlessItHasItsOwn) {
  const Spy own_init, extension;
  replace_export("vuvodez_quarvel", "init", own_init);
  replace_export("server_api.quarvel_ex", "init", extension);
  replace_export("server_api.quarvel_ex", "extra", extension);
  use<Init>().config();
  use<Init>().quarvel({}, map()).init();

  call("vuvodez_quarvel", "extra", {1});
  EXPECT_EQ(own_init.count(), 1u);
  EXPECT_EQ(show(extension.only()), "[1]");
  EXPECT_EQ(logged("base#vuvodez_init#Conflict function!Module: quarvel ,function: init"), 1);

  use<Init>().init();
  EXPECT_EQ(logged("#inject module: quarvel ,function: extra"), 1);
  EXPECT_EQ(logged("#Conflict function!Module: quarvel ,function: extra"), 1);
}

}  // namespace
}  // namespace vuvodez::test
