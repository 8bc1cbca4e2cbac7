/*
 * Drives the login, init and chat functions of the native modules through call() and checks what
 * their callbacks heard, what the SDK then holds and how often the backend was asked. cb() names a
 * callback, and last() and heard() read its answers back under that name. A scripted backend reply
 * has to be set before the call that is to meet it. The first fixture runs its tests on every OS
 * and uses os() where the expectations differ; the second keeps to Windows.
 */
#include "sandbox/backend/backend.h"
#include "tests/native/native_game.h"
#include "vuvodez/chat/callback_manager.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

class NativeSetupTest : public NativeGameTest {
 protected:
  Value server_list() {
    call("native.core.login", "get_server_list", list({cb("servers")}));
    return last("servers").at(0);
  }
  size_t tickets() { return backend().requests("/ann/realm/ticket").size(); }
};
VUVODEZ_ON_EVERY_OS(NativeSetupTest);

class PcNativeSetupTest : public NativeGameTest {};
VUVODEZ_ON(PcNativeSetupTest, ::vuvodez::Os::kWindows);

TEST_P(NativeSetupTest, TheServerListTicketIsKeptUntilItsDetailFails) {
  init();
  EXPECT_EQ(server_list()["msg"], "获取服务器列表成功");
  EXPECT_TRUE(server_list()["data"].has_text());
  call("native.core.login", "get_anns", list({cb("anns")}));
  EXPECT_EQ(last("anns").at(0)["msg"], "获取公告成功");
  // Two server lists and one announcement have run by now, so one request for three calls means
  // that both functions share the ticket.
  EXPECT_EQ(tickets(), 1u) << "one ticket serves every later call";

  backend().script("/ann/realm/detail/*", Response::failure(500));
  // The failing call still uses the kept ticket, so the count stays at 1 here. The next call finds
  // none, asks for the second ticket and succeeds.
  EXPECT_EQ(server_list()["msg"], "获取列表失败");
  EXPECT_EQ(server_list()["msg"], "获取服务器列表成功");
  EXPECT_EQ(tickets(), 2u) << "a failed detail drops its ticket";

  // A failed announcement keeps the ticket.
  backend().script("/ann/v2/ticket/*", Response::failure(503));
  call("native.core.login", "get_anns", list({cb("anns")}));
  EXPECT_EQ(last("anns").at(0)["msg"], "获取公告失败");
  server_list();
  // The list call after the failed announcement asks for no third ticket, so the count is still 2.
  EXPECT_EQ(tickets(), 2u);
}

TEST_P(NativeSetupTest, ATicketWithoutAHashIsAskedForAgainNextTime) {
  init();
  // The scripted ticket has a time but no hash. It counts as the first request, and because it is
  // not kept the next call has to make the second.
  backend().script("/ann/realm/ticket", Response::json(parse(R"({"time":1})")));
  EXPECT_EQ(show(server_list()), R"({"code":-1,"data":{},"msg":"ticket获取失败","type":"formatted"})");
  EXPECT_EQ(server_list()["msg"], "获取服务器列表成功");
  EXPECT_EQ(tickets(), 2u);
}

// Each OS looks its listener tables up under its own names; on a shared name the friend listener wins.
TEST_P(NativeSetupTest, ChatAndFriendsShareOneMergedListenerTable) {
  // Windows reads chat_listener and friend_listener, the other systems read chat and friend. The
  // names of the other kind get the ignored callbacks, so a lookup under the wrong name would show
  // up as a call to them.
  const bool pc = os() == Os::kWindows;
  const Value chat = map({{"on_connected", cb("chat.connected")}, {"on_error", cb("chat.error")}});
  const Value friends =
      map({{"on_connected", cb("friend.connected")}, {"info_friend_add", cb("friend.add")}});
  const Value ignored = map({{"on_connected", cb("ignored")}, {"on_error", cb("ignored")}});
  init(map({{"features", 12},
            {"module_listeners", map({{pc ? "chat_listener" : "chat", chat},
                                      {pc ? "friend_listener" : "friend", friends},
                                      {pc ? "chat" : "chat_listener", ignored},
                                      {pc ? "friend" : "friend_listener", ignored}})}}));
  ASSERT_EQ(show(last("inited")), "[true,200]");
  ChatCallbackManager& handlers = use<ChatCallbackManager>();
  // Each name is called once. on_connected stands in both tables and reaches the friend callback
  // alone; the other two stand in one table each and reach that table's callback.
  for (const char* name : {"on_connected", "on_error", "info_friend_add"}) {
    handlers.callback(DESTINATION::PLAYER, name, {"x"});
  }
  settle();
  EXPECT_EQ(heard("friend.connected").size(), 1u);
  EXPECT_TRUE(heard("chat.connected").empty());
  EXPECT_EQ(heard("chat.error").size(), 1u);
  EXPECT_EQ(heard("friend.add").size(), 1u);
  EXPECT_TRUE(heard("ignored").empty());
}

TEST_P(NativeSetupTest, ExitWithoutAVendorFlowAnswersTheExitListener) {
  call("native.core.init", "init",
       list({map(), map({{"exit_listener", cb("exit")}, {"switch_listener", cb("switch")}}), cb("inited")}));
  ASSERT_EQ(show(last("inited")), "[true,200]");
  // The spy has to listen before the exit call, or it would miss the topic that the call
  // publishes.
  const Spy exit_topic = listen(topic::quarvel::EXIT);
  EXPECT_EQ(show(call("native.core.init", "exit")), "[]");
  EXPECT_EQ(show(heard("exit")), "[[true]]");
  EXPECT_EQ(exit_topic.count(), 1u);
  EXPECT_TRUE(heard("switch").empty()) << "no switch listener is registered";
}

TEST_P(NativeSetupTest, OnlyAPcReadsTheAppVersionRecord) {
  init(map(
      {{"windows_alert_param", R"({"app_version_code":7,"app_version_name":"1.7","package_name":"p"})"}}));
  EXPECT_EQ(show(last("inited")), "[true,200]");
  // The record arrives as JSON text, and a PC copies its fields into the config: the code reads
  // back as the number 7. Elsewhere the key stays nil although the same text was passed.
  const Value code = use<Config>().get_config("app_version_code");
  if (os() == Os::kWindows) {
    EXPECT_EQ(code, 7);
  } else {
    EXPECT_TRUE(code.is_nil()) << show(code);
  }
}

TEST_P(PcNativeSetupTest, RefusesAnAppVersionRecordThatIsNotOne) {
  // In order: text that is no JSON, a JSON array and a JSON number where an object is needed, a
  // plain number instead of text, and an object that breaks off.
  const Value bad[] = {"not json", "[1]", "5", Value(5), R"({"app_version_code":)"};
  for (const Value& param : bad) {
    restart();
    init(map({{"windows_alert_param", param}, {"district", "read-native"}}));
    // A refused init does not call its callback with false; it does not call it at all.
    EXPECT_TRUE(heard("inited").empty()) << show(param);
    EXPECT_NE(use<Config>().get_config("district"), "read-native") << "refused before anything is configured";
  }
  restart();
  // An empty object passes, so the record must be an object but needs none of its fields.
  init(map({{"windows_alert_param", "{}"}, {"district", "read-native"}}));
  EXPECT_EQ(show(last("inited")), "[true,200]");
  EXPECT_EQ(use<Config>().get_config("district"), "read-native");
}

}  // namespace
}  // namespace vuvodez::test
