#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "sandbox/host/device_service.h"
#include "sandbox/host/feature_service.h"
#include "sandbox/host/log_service.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/cloud_game/cloud_input_rpc.h"
#include "vuvodez/cloud_game/cloud_local_logic.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/cloud_game/cloud_remote_logic.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sensor.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/push/push.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"
#include "vuvodez/webview/js_bridge_adapter.h"

namespace vuvodez::test {
namespace {

// Hands the messages that arrive from the other end to one message object.
void route_messages(Sdk& sdk, CloudMsg& msg) {
  sdk.use<Zuvoze>().register_event_cb("CLOUD_GAME", [&msg](const Value& type, const Value& body) {
    if (type == "EVT_ON_REMOTE_MSG_CALLBACK") msg.receive_data(body["data"]);
  });
}

// A device and the cloud instance that streams to it, joined by their cloud SDKs.
class RemoteCallsTest : public SdkTestOn<Os::kAndroid> {
 protected:
  RemoteCallsTest() : cloud_device_(world().add_device({.os = Os::kAndroid})) {
    package_cloud_vendor(*this, map({{"game_product_id", "demo"}}));
    publish_static_config(*this, parse(R"({"cloud_sdk_config":{}})"));
    cloud_device_.host()
        .service<SamplePackage>()
        .add_sdk("rarudadivuzu", {"CLOUD_GAME"})
        .set("meta", map({{"cloud_game_mode", "cloud"}}));
    cloud_sdk(*this).join(cloud_device_.host().service<CloudGameSdk>());
  }

  void join() {
    phone_.init();
    cloud_game_.init();
    CloudLocalLogic& local = use<CloudLocalLogic>();
    local.init_message();
    route_messages(sdk(), local.get_msg());
    CloudRemoteLogic& remote = cloud().use<CloudRemoteLogic>();
    remote.init_message();
    route_messages(cloud(), remote.get_msg());
    settle();
  }
  Sdk& cloud() { return cloud_device_.sdk(); }

  Device& cloud_device_;
  Game phone_{world(), device()};
  Game cloud_game_{world(), cloud_device_};
};

TEST_F(RemoteCallsTest, TheCloudsLoginAndPaymentRunOnTheDevice) {
  join();
  EXPECT_TRUE(cloud().use<CloudRemoteLogic>().is_device_info_sync());

  cloud().use<Gateway>().acquire_token("guest", {});
  settle();
  ASSERT_EQ(cloud_game_.acquire_listener.count(), 1u);
  EXPECT_TRUE(cloud_game_.acquire_listener.only()[0].is_true());
  EXPECT_EQ(phone_.acquire_listener.count(), 0u);  // The device's own listener is back, untouched.
  const Value phone_user = use<Gateway>().user_info();
  EXPECT_TRUE(phone_user["token"].has_text());
  EXPECT_EQ(show(cloud().use<Gateway>().user_info()), show(phone_user));
}

// A logout on the cloud's end before the device answers its login cuts that login off: the late answer makes
// no session there, and the game hears the cut-off once.
TEST_F(RemoteCallsTest, ALogoutBeforeTheDeviceAnswersCutsTheCloudsLoginOff) {
  join();
  cloud().use<Gateway>().acquire_token("guest", {});
  cloud().use<Gateway>().logout(true);
  settle();
  EXPECT_EQ(
      show(cloud_game_.acquire_listener.only()),
      R"([false,7000002,"acquire cut off by logout",{"code":7000002,"message":"acquire cut off by logout"}])");
  EXPECT_TRUE(cloud().use<Gateway>().user_info().empty());
  EXPECT_TRUE(use<Gateway>().user_info()["token"].has_text()) << "the device's own login goes on";
}

TEST_F(RemoteCallsTest, TheCloudsTextInputRunsOnTheDeviceAndACancelComesBack) {
  join();
  use<CloudInputRpc>().init(false, use<CloudLocalLogic>().get_msg());
  cloud().use<CloudInputRpc>().init(true, cloud().use<CloudRemoteLogic>().get_msg());
  std::deque<int> codes = {0, 603, 604};  // 603: the player closed the box.
  cloud_channel(*this).on_async("ASYNC_SHOW_INPUT_DIALOG",
                                [&codes](const ChannelCall& call, ChannelReply reply) {
                                  const int code = codes.front();
                                  codes.pop_front();
                                  if (code == 0)
                                    return reply(0, map({{"input_content", call.params["content"]}}));
                                  reply(code, map({{"error_msg", "closed"}}));
                                });
  // What the player types crosses both ends as JSON inside JSON: quotes, escapes and brackets included.
  const std::string typed = "say \"hi\" \\ {[x]}\n\x01";
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    cloud().use<CloudInputRpc>().request_input(
        [&answers](const Value& code, const Value& msg) {
          answers.push_back(concat("error ", code, " ", msg));
        },
        [&answers](const Value& text) { answers.push_back(concat("typed ", text)); },
        map({{"content", typed}}));
    settle();
  }
  EXPECT_EQ(answers,
            (std::vector<std::string>{"typed " + typed,
                                      concat("error ", CLOUD_GAME_ERROR_CODES::INPUT_CANCELLED, " closed"),
                                      "error 604 closed"}));
}

TEST_F(RemoteCallsTest, TextInputWithoutAMessageChannelFailsAtALaterTick) {
  const Spy failed, typed;
  use<CloudInputRpc>().request_input(failed, typed, map());
  EXPECT_EQ(failed.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(failed.only()), R"([-1,"no message channel"])");
  EXPECT_EQ(typed.count(), 0u);
}

TEST_F(RemoteCallsTest, APausedConnectionRefusesTheCloudsLogin) {
  join();
  CloudConnectStateMachine& machine = use<CloudConnectStateMachine>();
  machine.connect_remote(map(), [](bool) {});
  settle();
  machine.on_pause_game();
  ASSERT_TRUE(machine.is_connect_pause()) << show(machine.current_state_info());

  cloud().use<Gateway>().acquire_token("guest", {});
  settle();
  const Values refused = cloud_game_.acquire_listener.only();
  EXPECT_EQ(show(Values{refused[0], refused[1], refused[2], refused[3]}),
            concat("[false,", QUARVEL_ERROR_CODE::QUARVEL_ACQ_FAIL_WITH_STOP_STATE,
                   ",\"acquire not complete in pause state\",{}]"));
  EXPECT_EQ(phone_.acquire_listener.count(), 1u);
}

TEST_F(RemoteCallsTest, AStoppedAppRefusesUntilItStartsAgain) {
  join();
  sdk().use<Topics>().publish("cloud_game_activity_state_changed_inner", map({{"state", "onStop"}}));
  cloud().use<Gateway>().acquire_token("guest", {});
  settle();
  EXPECT_EQ(cloud_game_.acquire_listener.only()[2], "acquire not complete in stop state");
  sdk().use<Topics>().publish("cloud_game_activity_state_changed_inner", map({{"state", "onStart"}}));
  cloud().use<Gateway>().acquire_token("guest", {});
  settle();
  EXPECT_TRUE(cloud_game_.acquire_listener.last()[0].is_true());
}

// The cloud's game may send what the device's login refuses: the refusal answers the cloud, and the device's
// own listener hears the device's next login.
TEST_F(RemoteCallsTest, ALoginTheDeviceRefusesLeavesTheDevicesOwnListenerInPlace) {
  join();
  cloud().use<Gateway>().acquire_token("guest", 5);
  settle();
  const Values refused = cloud_game_.acquire_listener.only();
  EXPECT_EQ(show(Values{refused[0], refused[1]}), concat("[false,", CLOUD_GAME_ERROR_CODES::UNKNOWN, "]"));
  EXPECT_TRUE(cloud_game_.acquire_listener.only()[2].has_text());

  use<Gateway>().acquire_token("guest", {});
  settle();
  ASSERT_EQ(phone_.acquire_listener.count(), 1u);
  EXPECT_TRUE(phone_.acquire_listener.only()[0].is_true());
  EXPECT_EQ(cloud_game_.acquire_listener.count(), 1u);
}

// Like every statistic of cloud play, those of the bridge go out with high priority, on both ends.
TEST_F(RemoteCallsTest, TheBridgesStatisticsGoOutWithHighPriority) {
  join();
  Analytics on_device(*this), on_cloud(world(), cloud_device_);
  cloud().use<Gateway>().acquire_token("guest", {});
  settle();
  cloud().use<Gateway>().acquire_token("guest", 5);  // The device refuses its values: a failed request.
  settle();
  use<Gateway>().open_user_center({});
  settle();
  const auto expect_high = [](Analytics& analytics, std::string_view action, size_t count) {
    const std::vector<Value> sent = analytics.actions(action);
    ASSERT_EQ(sent.size(), count) << action;
    for (const Value& params : sent)
      EXPECT_TRUE(includes(params, R"({"is_priority_high":"true"})")) << action;
  };
  expect_high(on_device, "mini_client_orvani_login_complete_request_cloud", 1);
  expect_high(on_device, "cloud_request_mini_client_usercenter_page_success", 1);
  expect_high(on_cloud, "cloud_request_mini_client_login", 2);
  expect_high(on_cloud, "cloud_recieve_login_token_frequency", 2);
}

// The device calls a shake listener at every shake: the cloud's listener stays registered for all of them.
TEST_F(RemoteCallsTest, TheCloudsShakeListenerHearsEveryShakeOfTheDevice) {
  join();
  const Spy shaken;
  cloud().use<Sensor>().register_shake(shaken);
  settle();
  for (const char* event : {"SHAKE_BEGIN", "SHAKE_END", "SHAKE_BEGIN"}) {
    host().service<FeatureService>().shake(event);
    settle();
  }
  ASSERT_EQ(shaken.count(), 3u);
  EXPECT_EQ(shaken.last()[0], "SHAKE_BEGIN");
}

// What the cloud side answers itself, and which publications reach the device.
TEST_F(RemoteCallsTest, TheCloudSideAnswersSharingItselfAndForwardsOnlyTheLanguageTopic) {
  join();
  std::vector<std::string>& sent = cloud_device_.host().service<CloudGameSdk>().sent;
  const auto sends_for = [&](std::string_view module, std::string_view function, Values args) {
    sent.clear();
    cloud().catalog().find(module)->function(function).apply(args);
    settle();
    return sent.size();
  };
  EXPECT_EQ(sends_for("vuvodez_topic", "publish", {"vuvodez_config_changed_region", "x"}), 0u);
  EXPECT_EQ(sends_for("vuvodez_topic", "publish", {"vuvodez_config_changed_lang", "en"}), 1u);
  EXPECT_EQ(sends_for("vendors.zuvoze", "cast", {"APPLOG", "CAST_OTHER", map(), ""}), 0u);
  EXPECT_EQ(sends_for("vendors.zuvoze", "cast", {"APPLOG", "CAST_SERVER_PURCHASE_SUCC", map(), ""}), 1u);

  const Spy shared;
  EXPECT_EQ(sends_for("vuvodez_social", "share", {"wechat", map(), shared}), 1u);  // The notice.
  EXPECT_TRUE(contains_text(sent[0], "Toast.show"));
  EXPECT_EQ(shared.only()[0]["code"], CLOUD_GAME_ERROR_CODES::NOT_SUPPORT);
  EXPECT_EQ(sends_for("vuvodez_social", "is_support", {"wechat"}), 0u);
  wait(Seconds(3));
  EXPECT_TRUE(contains_text(sent.back(), "Toast.hide"));
}

// What the cloud side lacks it answers itself, "not supported", at a later tick as the device would.
TEST_F(RemoteCallsTest, WhatTheCloudSideLacksAnswersAtALaterTick) {
  join();
  const std::string refused = concat(R"([{"code":)", CLOUD_GAME_ERROR_CODES::NOT_SUPPORT, "}]");
  const struct {
    const char* module;
    const char* function;
    Values args;
    std::string answer;
  } cases[] = {{"vuvodez_social", "share", {"wechat", map()}, refused},
               {"vuvodez", "save_to_album", {"a.png", true}, refused},
               {"vuvodez", "Media.start_record", {map()}, R"([{"succ":false}])"},
               {"vendors.kesgames", "show_custom_service", {map()}, "[false]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    const Spy answered;
    Values args = c.args;
    args.push(answered);
    cloud().catalog().find(c.module)->function(c.function).apply(args);
    EXPECT_EQ(answered.count(), 0u) << "never inside the call";
    settle();
    EXPECT_EQ(answered.count(), 1u);
    EXPECT_TRUE(includes(parse(show(answered.last())), c.answer));
  }
}

// A forwarded call ends its arguments at the first one missing: a callback after an optional first argument
// that the game left out must still reach the device and come back.
TEST_F(RemoteCallsTest, ACallbackAfterAnOptionalArgumentLeftOutStillHearsTheDevice) {
  join();
  const Spy script, closed;
  cloud().use<WebView>().open("https://m.example.com/notice", {}, {}, script, closed);
  settle();
  Page page(*this);
  page->post(map({{"type", "first"}}));
  page->post(map({{"type", "second"}}));
  settle();
  page.close();
  EXPECT_EQ(script.count(), 2u);
  EXPECT_EQ(closed.count(), 1u);

  const struct {
    const char* module;
    const char* function;
  } cases[] = {{"vuvodez_quarvel", "get_product_list"},
               {"vendors.lbs", "get_location"},
               {"custom.vuvodez_custom_service", "show_custom_service"}};
  for (const auto& c : cases) {
    const Spy answered;
    cloud().catalog().find(c.module)->function(c.function).apply(Values{Value(), answered});
    settle();
    EXPECT_EQ(answered.count(), 1u) << c.module << " " << c.function;
  }
  const Spy products;
  cloud().use<Gateway>().get_product_list_v2(products);
  settle();
  EXPECT_EQ(products.count(), 1u);

  cloud().use<Push>().add_local_notification("Energy", "is full", map({{"second", 5}}), {},
                                             map({{"sound", "bell"}}));
  settle();
  const std::vector<Values> scheduled = host().calls("ADD_LOCAL_NOTIFICATION");
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_TRUE(contains_text(show(scheduled[0]), "bell")) << show(scheduled[0]);
}

TEST_F(RemoteCallsTest, InitialisingTheDeviceTwiceForwardsALogoutOnce) {
  join();
  use<CloudLocalLogic>().init_message();
  cloud_sdk(*this).sent.clear();
  use<Gateway>().logout(false);
  settle();
  int logouts = 0;
  for (const std::string& text : cloud_sdk(*this).sent) logouts += contains_text(text, "\"logout\"") ? 1 : 0;
  EXPECT_EQ(logouts, 1);
}

TEST_F(RemoteCallsTest, DeviceInformationWhosePackageRecordIsNoRecordLeavesTheCloudsOwn) {
  PackageInfo& info = cloud().use<PackageInfo>();
  const std::string before = show(info.get_pkg_info());
  for (const char* const content : {R"({"pkg_info":[1,2]})", R"({"pkg_info":"x"})"}) {
    cloud().use<CloudRemoteLogic>().receive_message(
        map({{"type", "device_info"}, {"content", parse(content)}}));
    EXPECT_EQ(show(info.get_pkg_info()), before) << content;
  }
  cloud().use<CloudRemoteLogic>().receive_message(
      map({{"type", "device_info"}, {"content", parse(R"({"pkg_info":{"package_name":"com.device"}})")}}));
  EXPECT_EQ(info.get_pkg_info()["package_name"], "com.device");
}

class MessageTest : public SdkTestOn<Os::kAndroid> {
 protected:
  MessageTest() : other_(world().add_device({.os = Os::kAndroid})) {
    cloud_sdk(*this).join(other_.host().service<CloudGameSdk>());
  }
  CloudMsg& mine() {
    if (!mine_) {
      mine_ = std::make_unique<CloudMsg>(sdk());
      use<CloudMessages>().set_sender(mine_.get());
      route_messages(sdk(), *mine_);
    }
    return *mine_;
  }
  CloudMsg& theirs() {
    if (!theirs_) {
      theirs_ = std::make_unique<CloudMsg>(other_.sdk());
      other_.sdk().use<CloudMessages>().set_sender(theirs_.get());
      route_messages(other_.sdk(), *theirs_);
    }
    return *theirs_;
  }

  Device& other_;
  std::unique_ptr<CloudMsg> mine_, theirs_;
};

TEST_F(MessageTest, AReplyKeepsItsValuesInPlace) {
  theirs().rpc_register_handle(
      "ask", [](Callback error_response, Callback response) { response(Value(), false, 7, "x"); });
  const Spy reply;
  mine().rpc_request_default(reply, "ask", Values{1});
  settle();
  EXPECT_EQ(show(reply.only()), R"([null,false,7,"x",null,null,null,null])");
  EXPECT_EQ(mine().pending_requests(), 0u);
}

// A game that pumps events from inside a reply: the inner tick hands on the next reply, and each request
// hears its own reply once.
TEST_F(MessageTest, AReplyThatTicksAgainLeavesEachRequestOneReply) {
  theirs().rpc_register_handle("ask", [](Callback, Callback response, const Value& n) { response(n); });
  const Spy second;
  std::vector<std::string> heard;
  mine().rpc_request_default(Callback([this, &heard](const Value& n) {
                               heard.push_back(to_text(n));
                               use<HostCalls>().tick();
                               heard.push_back("after the inner tick");
                             }),
                             "ask", Values{1});
  mine().rpc_request_default(Callback([&heard, second](const Value& n) {
                               heard.push_back(to_text(n));
                               second.callback()(n);
                             }),
                             "ask", Values{2});
  settle();
  EXPECT_EQ(heard, (std::vector<std::string>{"1", "2", "after the inner tick"}));
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(mine().pending_requests(), 0u);
}

TEST_F(MessageTest, AFailingHandlerAnswersUnknownAndAMissingOneNothing) {
  theirs().rpc_register_handle("boom", [](Callback, Callback) { throw Error("broken"); });
  theirs().rpc_register_handle("range", [](Callback, Callback) { throw std::out_of_range("no such entry"); });
  theirs().rpc_register_handle("nine",
                               [](Callback, Callback response) { response(1, 2, 3, 4, 5, 6, 7, 8, 9); });
  const Spy failed, never;
  for (const char* name : {"boom", "range", "nine"})
    mine().rpc_request(CloudMsg::rpc_create_error_handle(failed), {}, name, {});
  mine().rpc_request(CloudMsg::rpc_create_error_handle(never, 5), {}, "nobody", {});
  settle();
  ASSERT_EQ(failed.count(), 3u);
  EXPECT_EQ(show(failed.calls()[0]), concat("[", CLOUD_GAME_ERROR_CODES::UNKNOWN, ",\"broken\"]"));
  EXPECT_EQ(show(failed.calls()[1]), concat("[", CLOUD_GAME_ERROR_CODES::UNKNOWN, ",\"no such entry\"]"));
  EXPECT_EQ(show(failed.calls()[2]), concat("[", CLOUD_GAME_ERROR_CODES::UNKNOWN, ",\"参数不能大于8\"]"));
  wait(Seconds(5));
  EXPECT_EQ(show(never.only()),
            concat("[", CLOUD_GAME_ERROR_CODES::TIME_OUT, ",\"request timeout nobody\"]"));
}

TEST_F(MessageTest, AReplyWithoutValuesIsDroppedAndTheRequestStillTimesOut) {
  const Spy reply, failed;
  mine().rpc_request(CloudMsg::rpc_create_error_handle(failed, 5), reply, "ask", {});
  mine().receive_data(concat(R"({"msg_name":"RESPONE","session_id":")", mine().session_id(), R"("})"));
  EXPECT_EQ(mine().pending_requests(), 1u);
  wait(Seconds(5));
  EXPECT_EQ(reply.count(), 0u);
  EXPECT_EQ(show(failed.only()), concat("[", CLOUD_GAME_ERROR_CODES::TIME_OUT, ",\"request timeout ask\"]"));
}

// An incoming text is read as its record would be: what is no sound record, or names nothing, is dropped with
// a warning; the last of two equal keys counts; an error code of null is none, and any other fails the
// request.
TEST_F(MessageTest, IncomingTextsAreReadAsTheirRecordsWouldBe) {
  use<Log>().open_log(true);
  const Spy reply, failed;
  const auto ask = [&] {
    mine().rpc_request(CloudMsg::rpc_create_error_handle(failed), reply, "ask", {});
    return mine().session_id();
  };
  const std::string kept = ask(), answered = ask(), refused = ask();
  for (const std::string& text :
       {std::string(R"([{"msg_name":"RESPONE"}])"), std::string(R"({"msg_name":7})"), std::string("not json"),
        concat(R"({"msg_name":"RESPONE","session_id":")", kept, R"(","param":{"v1":1}} x)"),
        concat(R"({"msg_name":"ask","msg_name":"RESPONE","session_id":)", answered,
               R"(,"error_code":null,"param":{"v1":"b"},"other":{"param":3}})"),
        concat(R"({"msg_name":"RESPONE","session_id":")", refused, R"(","error_code":0,"param":{"v1":1}})"),
        concat(R"({"msg_name":"RESPONE","session_id":")", refused, R"(","param":{"v1":1}})")})
    mine().receive_data(text);
  EXPECT_EQ(show(reply.only()), R"(["b",null,null,null,null,null,null,null])");
  EXPECT_EQ(show(failed.only()), "[0,null]");
  EXPECT_EQ(logged("an incoming message without a name was dropped"), 4);
  EXPECT_EQ(logged(concat("a reply to ", refused, " finds no request")), 1);
  EXPECT_EQ(mine().pending_requests(), 1u);
}

// A reply goes to the transport under the request's id as text; an id of another kind would reach the host as
// its text form, so that reply goes without one, still carrying the id as the request had it.
TEST_F(MessageTest, AReplyToARequestWhoseIdIsNoTextOrNumberGoesWithoutAMessageId) {
  use<Log>().open_log(true);
  mine().rpc_register_handle("ask", [](Callback, Callback response) { response(1); });
  for (const char* id : {R"("7")", "8", R"({"a":1})", "true", "null"})
    mine().receive_data(concat(R"({"msg_name":"ask","session_id":)", id, R"(,"param":{}})"));
  settle();
  std::string sent;
  for (const ChannelCall& call : cloud_channel(*this).calls("ASYNC_SEND_MSG"))
    sent += concat(show(call.params["msg_id"]), " ", call.params["msg"].view(), "\n");
  EXPECT_EQ(sent, R"("7" {"msg_name":"RESPONE","session_id":"7","param":{"v1":1}})"
                  "\n"
                  R"("8" {"msg_name":"RESPONE","session_id":8,"param":{"v1":1}})"
                  "\n"
                  R"(null {"msg_name":"RESPONE","session_id":{"a":1},"param":{"v1":1}})"
                  "\n"
                  R"(null {"msg_name":"RESPONE","session_id":true,"param":{"v1":1}})"
                  "\n"
                  R"(null {"msg_name":"RESPONE","param":{"v1":1}})"
                  "\n");
  EXPECT_EQ(logged("a reply to a request whose id is no text or number (table) is sent without a message id"),
            1);
  EXPECT_EQ(
      logged("a reply to a request whose id is no text or number (boolean) is sent without a message id"), 1);
  EXPECT_EQ(logged("a reply to a request whose id is no text or number (nil) is sent without a message id"),
            1);
}

TEST_F(MessageTest, ARemoteCallRunsAnExportAndSavedCallbacksHearEveryResult) {
  theirs();
  other_.sdk().use<Gateway>();
  const Spy once, saved;
  mine().invoke_remote(std::nullopt, "vuvodez", "Toast.show", Values{"hello"});
  mine().invoke_remote(std::nullopt, "cloud_game.message", "gen_fun_id", Values{Value(), once.callback()});
  settle();
  EXPECT_EQ(once.count(), 0u);  // An argument list ends at its first gap.
  EXPECT_EQ(use<CloudMessages>().pending_callbacks(), 0u);

  use<CloudMessages>().register_callback("50", saved, true);
  use<CloudMessages>().register_callback("51", once, false);
  for (int i = 0; i < 2; ++i) {
    for (const char* id : {"50", "51"})
      mine().receive_data(concat(R"({"msg_name":"INVOKE_RESULT","func_id":")", id, R"(","params":[1]})"));
  }
  EXPECT_EQ(saved.count(), 2u);
  EXPECT_EQ(once.count(), 1u);
}

TEST_F(MessageTest, AnInvokeResultWhoseCallbackIdIsNoTextOrNumberIsNotSent) {
  use<Log>().open_log(true);
  mine();
  theirs();
  const Spy heard;
  other_.sdk().use<CloudMessages>().register_callback("17", heard, true);
  const auto sent = [this] { return cloud_channel(*this).calls("ASYNC_SEND_MSG").size(); };
  const size_t before = sent();
  for (const Value& id : {Value(map({{"k", 1}})), Value(true)}) use<JsBridgeAdapter>().output2(id, list({1}));
  settle();
  EXPECT_EQ(sent(), before);
  EXPECT_EQ(heard.count(), 0u);
  EXPECT_EQ(logged("an invoke result whose callback id is a table is not sent"), 1);
  EXPECT_EQ(logged("an invoke result whose callback id is a boolean is not sent"), 1);
  use<JsBridgeAdapter>().output2(17, list({1}));
  settle();
  EXPECT_EQ(sent(), before + 1);
  EXPECT_EQ(show(heard.only()), "[1]");
}

// A table nested `depth` deep around one number.
Value nested(int depth) {
  Value value = 1;
  for (int i = 0; i < depth; ++i) value = list({value});
  return value;
}

// An invoke result is one record {msg_name, func_id, params} under its callback id: a missing payload is left
// out, and a payload that JSON cannot carry, a NaN or one nested past what a document may hold, never reaches
// the host.
TEST_F(MessageTest, AnInvokeResultIsSentAsItsRecordEncodes) {
  mine();
  const Callback& output2 = use<JsBridgeAdapter>().output2;
  output2("a\"b\n", list({1.5, "x", true, map({{"k", list()}})}));
  output2(17, map({{"ver", "v2"}, {"code", 1}}));
  output2("none", Value());
  output2("empty", list());
  output2("deepest", nested(199));
  output2("too deep", nested(200));
  output2("nan", list({std::nan("")}));
  output2("last", map());
  settle();
  std::string sent;
  for (const ChannelCall& call : cloud_channel(*this).calls("ASYNC_SEND_MSG"))
    sent += concat(show(call.params["msg_id"]), " ", call.params["msg"].view(), "\n");
  EXPECT_EQ(
      sent,
      concat(R"("a\"b\n" {"msg_name":"INVOKE_RESULT","func_id":"a\"b\n","params":[1.5,"x",true,{"k":[]}]})",
             "\n", R"("17" {"msg_name":"INVOKE_RESULT","func_id":"17","params":{"ver":"v2","code":1}})", "\n",
             R"("none" {"msg_name":"INVOKE_RESULT","func_id":"none"})", "\n",
             R"("empty" {"msg_name":"INVOKE_RESULT","func_id":"empty","params":[]})", "\n",
             R"("deepest" {"msg_name":"INVOKE_RESULT","func_id":"deepest","params":)", std::string(199, '['),
             1, std::string(199, ']'), "}\n",
             R"("last" {"msg_name":"INVOKE_RESULT","func_id":"last","params":{}})", "\n"));
}

TEST_F(MessageTest, ARemoteCallIsSentAsItsValuesEncodeAndFailsOnOneThatJsonCannotCarry) {
  const Spy failed;
  mine().invoke_remote(
      std::nullopt, "a.b", "say\"\n",
      Values{"\"quoted\"\t", 1.5, -3, true, map({{"k", list()}, {"on", Callback([] {})}, {"m", map()}}),
             list(), Callback([] {}), Value(), "after a gap"});
  mine().invoke_remote(std::nullopt, "a", "f", {});
  mine().invoke_remote(std::nullopt, "a", "f", Values{nested(196)});
  for (const Value& argument : {Value(std::nan("")), nested(197)})
    mine().invoke_remote(CloudMsg::rpc_create_error_handle(failed), "a", "f", Values{argument});
  EXPECT_EQ(failed.count(), 0u) << "never inside the call";
  settle();
  const std::vector<ChannelCall> sent = cloud_channel(*this).calls("ASYNC_SEND_MSG");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(
      sent[0].params["msg"],
      R"({"msg_name":"INVOKE_REMOTE","session_id":"3","param":{"v1":{"module":"a.b","function":"say\"\n",)"
      R"("params":["\"quoted\"\t",1.5,-3,true,{"k":[],"on":{"_func_id":"1"},"m":{}},[],{"_func_id":"2"}]}}})");
  EXPECT_EQ(
      sent[1].params["msg"],
      R"({"msg_name":"INVOKE_REMOTE","session_id":"4","param":{"v1":{"module":"a","function":"f","params":[]}}})");
  EXPECT_EQ(
      sent[2].params["msg"],
      concat(
          R"({"msg_name":"INVOKE_REMOTE","session_id":"5","param":{"v1":{"module":"a","function":"f","params":[)",
          std::string(196, '['), 1, std::string(196, ']'), "]}}}"));
  // Nothing reaches the host, and each attempt fails alike until the retries are spent.
  const std::string given_up =
      concat("[", CLOUD_GAME_ERROR_CODES::REACH_MAX_RETRY_TIMES, ",\"send_msg failed, message is nil!, ",
             CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID, "\"]");
  ASSERT_EQ(failed.count(), 2u);
  EXPECT_EQ(show(failed.calls()[0]), given_up);
  EXPECT_EQ(show(failed.calls()[1]), given_up);
}

TEST_F(MessageTest, ASendIsTriedSevenTimesUnderOneIdThenGivenUp) {
  cloud_sdk(*this).send_failures = {9, 9, 9, 9, 9, 9, 9};
  const Spy failed;
  mine().rpc_request(CloudMsg::rpc_create_error_handle(failed), {}, "ask", {});
  settle();
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_SEND_MSG").size(), 7u);
  EXPECT_EQ(show(failed.only()),
            concat("[", CLOUD_GAME_ERROR_CODES::REACH_MAX_RETRY_TIMES, ",\"send failed, 9\"]"));
  for (const ChannelCall& call : cloud_channel(*this).calls("ASYNC_SEND_MSG"))
    EXPECT_EQ(call.params["msg_id"], "1");
}

TEST_F(MessageTest, AFailedSendIsWarnedOfByTheCloudApiAndTheAdapterBeforeItsRetry) {
  use<Log>().open_log(true);
  cloud_sdk(*this).send_failures = {9};
  const Spy sent;
  mine().rpc_request(CloudMsg::rpc_create_error_handle(sent), {}, "ask", {});
  settle();
  std::vector<std::string> warnings;
  for (const LogService::Line& line : host().service<LogService>().lines()) {
    if (contains_text(line.text, "send_msg failed") || contains_text(line.text, "send_data failed"))
      warnings.push_back(line.text);
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(contains_text(warnings[0], "send_msg failed, code:9, error_msg:send failed, msg_id:1"));
  EXPECT_TRUE(contains_text(warnings[1], "send_data failed, code:9, msg:send failed"));
  EXPECT_EQ(cloud_channel(*this).calls("ASYNC_SEND_MSG").size(), 2u);
  EXPECT_EQ(sent.count(), 0u);
}

TEST_F(MessageTest, InvokeResultsAsARecordReachTheCallbackWhole) {
  theirs();
  const Spy got;
  use<CloudMessages>().register_callback("42", got, false);
  mine().receive_data(R"({"msg_name":"INVOKE_RESULT","func_id":"42","params":{"ver":"v2","code":1}})");
  mine().receive_data(R"({"msg_name":"INVOKE_RESULT","func_id":"42","params":[1]})");
  EXPECT_EQ(show(got.only()), R"([{"code":1,"ver":"v2"}])");
}

// An id registered again, as after the ids wrap, replaces its callback, also in an entry kept from a callback
// called before.
TEST_F(MessageTest, ACallbackIdRegisteredAgainHearsOnlyTheNewCallback) {
  theirs();
  CloudMessages& messages = use<CloudMessages>();
  const Spy first, called, second, later;
  messages.register_callback("60", first, false);
  messages.register_callback("61", called, false);
  const auto result = [&](const char* id) {
    mine().receive_data(concat(R"({"msg_name":"INVOKE_RESULT","func_id":")", id, R"(","params":[1]})"));
  };
  result("61");
  messages.register_callback("60", second, false);
  messages.register_callback("62", later, false);
  EXPECT_EQ(messages.pending_callbacks(), 2u);
  for (const char* id : {"60", "60", "62"}) result(id);
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(called.count(), 1u);
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(later.count(), 1u);
  EXPECT_EQ(messages.pending_callbacks(), 0u);
}

TEST_F(MessageTest, IdsWrapAfterNineMillionNineHundredThousand) {
  CloudMessages& messages = use<CloudMessages>();
  std::string id;
  for (int i = 0; i < 10'000'000; ++i) id = messages.gen_fun_id();
  EXPECT_EQ(id, "0");
  EXPECT_EQ(messages.gen_fun_id(), "1");
}
}  // namespace
}  // namespace vuvodez::test
