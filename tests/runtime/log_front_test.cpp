#include "sandbox/host/log_service.h"
#include "tests/support/fixture.h"
#include "tests/support/game.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class LogFrontTest : public SdkTest {
 protected:
  Log& log() { return use<Log>(); }
  LogService::Line last_line() { return host().service<LogService>().lines().back(); }
};
VUVODEZ_ON_EVERY_OS(LogFrontTest);

TEST_P(LogFrontTest, ARemoteRecordOutranksTheGameAndDecidesWhichLinesPass) {
  log().open_log_from_cc(
      parse(R"({"is_console":true,"level":"warn","white_modules":["chat"],"priority":1})"));
  log().open_log(false);
  EXPECT_EQ(logged("base#log#open_log_with_config ignore: current log priority is higher:1"), 1);
  EXPECT_EQ(logged("base#log#white_modules=chat;"), 1);
  EXPECT_EQ(host().service<LogService>().config()["is_console"], true);

  log().warn("base#x", "by level");
  log().debug("chat#x", "by white list");
  log().info("base#x", []() -> std::string { fail("rendered below the level"); });
  call("vuvodez", "LOG.ignore_level", {map({{"m", "passed through"}, {"e", "event"}})});
  call("vuvodez", "LOG.e", {42, "numeric tag"});
  EXPECT_EQ(logged("[l][warn]base#x#by level") + logged("[l][debug]chat#x#by white list"), 2);
  EXPECT_EQ(logged("[l][p]#passed through"), 1);
  EXPECT_EQ(logged("numeric tag"), 0);
}

TEST_P(LogFrontTest, AWhiteListComesOnlyWithAConfiguration) {
  log().open_log_with_config(parse(R"({"is_console":true,"level":"none"})"));
  log().set_white_modules({"chat"});
  log().debug("chat#x", "not yet");
  log().open_log_with_config(parse(R"({"is_console":true,"white_modules":["base"]})"));
  log().debug("base#x", "listed");
  log().debug("chat#x", "forgotten");
  log().open_log_with_config(parse(R"({"is_console":true,"white_modules":[]})"));
  log().debug("base#x", "list off");
  EXPECT_EQ(logged("not yet") + logged("forgotten") + logged("list off"), 0);
  EXPECT_EQ(logged("listed"), 1);
}

TEST_P(LogFrontTest, ARefusedRemoteRecordStillOpensTheRemoteSwitch) {
  log().open_log_with_config(parse(R"({"is_console":false,"priority":1})"));
  log().debug("base#x", "closed");
  log().open_log_from_cc(parse(R"({"is_save":true,"priority":3})"));
  log().debug("base#x", "remote");
  EXPECT_EQ(logged("closed"), 0);
  EXPECT_EQ(logged("remote"), 1);
  EXPECT_EQ(logged("base#log#white_modules="), 1);
  EXPECT_FALSE(log().is_log_open());
}

TEST_P(LogFrontTest, ALongMessageIsCutInTextAndRecord) {
  log().open_log(true);
  const std::string message(20000, 'm'), head = "[l][info]t#\nhead\n";
  call("vuvodez", "LOG.i", {"t", message, "head"});
  EXPECT_EQ(last_line().text, head + message.substr(0, 16384));
  EXPECT_TRUE(includes(json::decode(last_line().record),
                       R"({"lv":"INF","mo":"app","e":"vuvodez","ext":"\nhead\n"})"));

  log().setup_mv_debugable(true);
  call("vuvodez", "LOG.i", {"t", message, "head"});
  EXPECT_EQ(last_line().text, head + message);
  EXPECT_EQ(json::decode(last_line().record)["m"].text().size(), 16384u);
}

// A held secret is masked before a message is cut, so no head of it stays, and a cut ends neither inside the
// mask nor inside a character.
TEST_P(LogFrontTest, AHeldSecretAcrossTheCutIsMaskedBeforeIt) {
  const std::string secret = "held-secret-0123456789", m(16380, 'm');
  log().hold_secrets("test.secret", secret);
  log().open_log(true);
  const struct {
    std::string message, kept;
  } cases[] = {
      {m + secret + "tail", m + "***t"},
      {m + "mmm" + secret, m + "mmm"},
      {secret + m + "中中", "***" + m},
  };
  for (const auto& c : cases) {
    call("vuvodez", "LOG.i", {"t", c.message});
    EXPECT_EQ(last_line().text, "[l][info]t#" + c.kept);
    EXPECT_EQ(json::decode(last_line().record)["m"], c.kept);
    call("vuvodez", "LOG.ignore_level", {map({{"m", c.message}, {"e", "game"}})});
    EXPECT_EQ(last_line().text, "[l][p]#" + c.kept);
    EXPECT_EQ(json::decode(last_line().record)["m"], c.kept);
  }
  EXPECT_EQ(logged("held-"), 0);
}

TEST_P(LogFrontTest, OlderHostsGetThePlainerForms) {
  host().remove("log_compat");
  log().open_log(true);
  log().debug("t", "structured");
  EXPECT_EQ(last_line().text, os() == Os::kAndroid ? "[debug]t#structured" : "[l][debug]t#structured");

  host().remove("log2");
  log().log("plain");
  EXPECT_EQ(last_line().text, "[l][debug]plain");
  EXPECT_FALSE(last_line().structured);
}

TEST_P(LogFrontTest, BlocksTagsPointsToTheGuideAndMasksSecrets) {
  log().open_log(true);
  log().open_log_block(true);
  log().add_block_tags({"noisy", "freed"});
  log().del_block_tags({"freed"});
  log().debug("noisy", "dropped line");
  log().tips("freed", "dropped line");
  EXPECT_EQ(logged("dropped line"), 0);
  EXPECT_EQ(show(log().get_block_tags()), R"({"freed":false,"noisy":true})");

  log().error("v_nemor#", "failed ", map({{"token", "SECRET"}}), " at ?ptoken=SECRET");
  EXPECT_EQ(logged("SECRET"), 0);
  EXPECT_EQ(logged(", you can try to find a solution on the documentation: https://"), 1);
  log().set_native(true);
  log().error("v_nemor#", "failed");
  EXPECT_EQ(last_line().text, "[l][error]v_nemor##failed");
}

// A reply whose field names a fault has garbled, or a text that quotes a token bare, still shows none of the
// tokens and keys that the SDK holds; short values such as ids stay readable.
TEST_P(LogFrontTest, TheTokensAndKeysThatTheSdkHoldsAreMaskedUnderAnyNameOrNone) {
  Game game(world(), device());
  game.enter();
  const Value user = use<Gateway>().user_info();
  const Values login = game.auth_listener.last();
  const std::string held[] = {user["token"].text(), login[1].text(), login[2].text(),
                              sdk().settings().mivo_sign_secret};
  log().open_log(true);
  for (const std::string& secret : held) {
    ASSERT_GE(secret.size(), 8u);
    log().debug("base#quarvel", "reply ", map({{"tokfn", secret}, {"uid", user["uid"]}}), " raw ", secret);
    log().plain("echo ", secret);
    log().write(LogLevel::kInfo, "game", concat("{\"t0ken\":\"", secret, "\"}"));
    EXPECT_EQ(logged(secret), 0) << secret;
  }
  EXPECT_GE(logged(concat("\"uid\"] => \"", user["uid"].text(), "\"")), 1);

  use<Gateway>().logout(Value());
  settle();
  game.restart();
  game.acquire();
  log().open_log(true);
  const std::string stored = use<Gateway>().get_mivo_token().text();
  log().debug("base#quarvel", "stored ", stored);
  EXPECT_EQ(logged(stored), 0);

  // A record that holds itself, twice over, is walked once.
  const Value looped = map({{"token", "token-in-a-loop"}});
  looped.set("left", looped);
  looped.set("right", looped);
  use<Gateway>().set_user_info(looped);
  log().debug("base#quarvel", "echo token-in-a-loop");
  EXPECT_EQ(logged("token-in-a-loop"), 0);
  looped.set("left", {});
  looped.set("right", {});

  // The chat token and its key, under the record's own names, until the token is dropped.
  use<ChatTokenUtil>().update_token_data(
      map({{"chat_token", "chat-token-0123"}, {"chat_token_info", map({{"key", "chat-key-4567"}})}}));
  log().debug("base#quarvel", "chat ", map({{"k", "chat-key-4567"}}), " chat-token-0123");
  EXPECT_EQ(logged("chat-key-4567") + logged("chat-token-0123"), 0);
  use<ChatTokenUtil>().reset_token_data();
  log().debug("base#quarvel", "dropped chat-key-4567");
  EXPECT_EQ(logged("dropped chat-key-4567"), 1);
}

}  // namespace
}  // namespace vuvodez::test
