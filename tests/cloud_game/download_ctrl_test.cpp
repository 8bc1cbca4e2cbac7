// The download controllers through which cloud play watches a game's own download.
#include "sandbox/backend/config_center_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/cloud_game/ctrl_proxys/res_state_listener.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// Plays the part of the download model: tests publish its progress and state topics themselves, so
// the controller is checked without a real download. The subscription is made by set_impl, and the
// answers come from the last records heard.
class ModelCtrlTest : public SdkTestOn<Os::kAndroid> {
 protected:
  CDLC_CloudResModel& ctrl() { return use<CDLC_CloudResModel>(); }
  // Binds by type, name and tag. The controller then listens for the model under its joined key,
  // here HTTP_MULTI_DOWNLOAD-game, together with the given tag.
  void bind(std::string_view tag) {
    ctrl().set_impl("sdk_res_model",
                    map({{"model_type", "HTTP_MULTI_DOWNLOAD"}, {"model_name", "game"}, {"task_tag", tag}}));
  }
  // The model is given by its full key, so a test can also publish under a key the controller must
  // ignore.
  void progress(std::string_view model, std::string_view tag, const Value& record) {
    use<Topics>().publish(topic::download::DOWNLOAD_MULTI_TASK_DOWNLOAD_PROGRESS_CHANGED, model, tag, record);
  }
  void state(std::string_view model, std::string_view tag, std::string_view state) {
    use<Topics>().publish(topic::download::DOWNLOAD_MULTI_TASK_STATE_CHANGED, model, tag,
                          map({{"state", state}, {"duration", 3}}));
  }
  // The answer comes inside the call, so no settling is needed; a controller that had not answered
  // would leave the value nil.
  Value answer_progress() {
    Value answer;
    ctrl().get_current_download_progress([&](const Value& record) { answer = record; });
    return answer;
  }
  Value answer_speed() {
    Value answer;
    ctrl().get_current_download_speed([&](const Value& record) { answer = record; });
    return answer;
  }
};

// Both the model key and the tag have to match, so the first two records leave the answer empty.
// The third is converted: 45 percent becomes 0.45, and the sizes are passed on under other names.
// The state comes from its own topic and is merged into the same answer.
TEST_F(ModelCtrlTest, ItFollowsTheTaskOfTheFactoryModelAndAnswersFromWhatItHeard) {
  EXPECT_EQ(show(answer_progress()), "{}");
  bind("t1");
  const Spy states;
  ctrl().set_download_state_listener(states);
  const Value record = map({{"percent", 45}, {"downloading_size", 450}, {"total_size", 1000}, {"speed", 12}});
  progress("HTTP_MULTI_DOWNLOAD-game", "t2", record);  // Another task.
  progress("game", "t1", record);                      // The name without its type.
  EXPECT_EQ(show(answer_progress()), "{}");
  progress("HTTP_MULTI_DOWNLOAD-game", "t1", record);
  state("HTTP_MULTI_DOWNLOAD-game", "t1", "downloading");
  EXPECT_EQ(
      show(answer_progress()),
      R"({"download_progress":0.45,"recv_bytes":450,"speed":12,"state":"downloading","total_bytes":1000})");
  EXPECT_EQ(show(answer_speed()), R"({"actual_speed":12})");
  // No progress record comes with this state. On complete the answer is filled up by itself: the
  // progress becomes 1, the received bytes take the total of 1000, and the speed drops from 12 to
  // 0.
  state("HTTP_MULTI_DOWNLOAD-game", "t1", "complete");
  EXPECT_EQ(show(answer_progress()),
            R"({"download_progress":1,"recv_bytes":1000,"speed":0,"state":"complete","total_bytes":1000})");
  ASSERT_EQ(states.count(), 2u);
  // The listener gets only the state text, not the record with its duration.
  EXPECT_EQ(show(states.calls()[0]), R"(["downloading"])");
  EXPECT_EQ(show(states.last()), R"(["complete"])");
}

// What was heard belongs to type, name and tag together. Closing does not drop it; binding a
// different task does.
TEST_F(ModelCtrlTest, BindingAgainKeepsOneSubscriptionAndAnotherTaskForgetsTheOld) {
  bind("t1");
  bind("t1");
  const Spy states;
  ctrl().set_download_state_listener(states);
  progress("HTTP_MULTI_DOWNLOAD-game", "t1", map({{"percent", 100}, {"total_size", 10}, {"speed", 5}}));
  state("HTTP_MULTI_DOWNLOAD-game", "t1", "complete");
  // A second subscription from the repeated bind would have reported the state twice.
  EXPECT_EQ(states.count(), 1u);

  ctrl().close();
  bind("t1");  // The facade closes before every setup: the same task keeps what was heard.
  EXPECT_EQ(answer_progress()["state"], "complete");

  ctrl().close();
  bind("t2");
  // Nothing of the first task may show under the second: progress and state are empty, and the
  // speed is 0.
  EXPECT_EQ(show(answer_progress()), "{}");
  EXPECT_EQ(show(answer_speed()), R"({"actual_speed":0})");
  Value current;
  ctrl().get_current_download_state([&](const Value& state) { current = state; });
  EXPECT_EQ(show(current), "{}");

  // The same name and tag under another model type is another model's task.
  progress("HTTP_MULTI_DOWNLOAD-game", "t2", map({{"percent", 100}, {"total_size", 10}}));
  state("HTTP_MULTI_DOWNLOAD-game", "t2", "complete");
  ctrl().close();
  ctrl().set_impl("sdk_res_model",
                  map({{"model_type", "HTTP_RES"}, {"model_name", "game"}, {"task_tag", "t2"}}));
  // Name and tag are the same as before, but the type differs, so the completed state of the other
  // model must not appear.
  EXPECT_EQ(show(answer_progress()), "{}");
  // A name given as the model's cache key, without its type, binds the same task as before.
  progress("HTTP_RES-game", "t2", map({{"percent", 100}, {"total_size", 10}}));
  state("HTTP_RES-game", "t2", "complete");
  ctrl().close();
  ctrl().set_impl("sdk_res_model", map({{"model_name", "HTTP_RES-game"}, {"task_tag", "t2"}}));
  EXPECT_EQ(answer_progress()["state"], "complete");
}

// Nil data, a missing tag, a numeric name and a boolean tag are all refused, and the controller
// type stays nil. A limit set in that condition goes nowhere, which the untouched configuration of
// the model with the empty name shows.
TEST_F(ModelCtrlTest, TheSpeedLimitReachesTheModelAndBadDataBindsNothing) {
  ctrl().set_impl("sdk_res_model", {});
  ctrl().set_impl("sdk_res_model", map({{"model_name", "game"}}));
  // A name or tag that is no text names no model's task: the model of the default name stays unbound.
  ctrl().set_impl("sdk_res_model",
                  map({{"model_type", "HTTP_MULTI_DOWNLOAD"}, {"model_name", 5}, {"task_tag", "t1"}}));
  ctrl().set_impl("sdk_res_model",
                  map({{"model_type", "HTTP_MULTI_DOWNLOAD"}, {"model_name", "game"}, {"task_tag", true}}));
  EXPECT_TRUE(ctrl().get_ctrl_type().is_nil());
  ctrl().set_download_speed_limit(300);
  EXPECT_TRUE(use<ResModelFactory>()
                  .get_http_res_multi_model("")
                  .get_global_config()["max_downloading_count"]
                  .is_nil());
  bind("t1");
  // Once a task is bound, the same call reaches its model as max_bandwidth_kbytes_per_sec. The two
  // values checked after it are defaults that no server configuration has replaced here.
  ctrl().set_download_speed_limit(300);
  const Value config = use<ResModelFactory>().get_http_res_multi_model("game").get_global_config();
  EXPECT_EQ(config["max_bandwidth_kbytes_per_sec"], 300);
  EXPECT_EQ(config["max_downloading_count"], -1);
  EXPECT_EQ(config["use_independent_pool"], true);

  // The single-file model takes the configuration and the limit too.
  ctrl().close();
  // The close before this leaves the earlier model, so the new limit is looked up on the
  // single-file model, which is a separate object of the factory.
  ctrl().set_impl("sdk_res_model",
                  map({{"model_type", "HTTP_RES"}, {"model_name", "solo"}, {"task_tag", "t1"}}));
  ctrl().set_download_speed_limit(250);
  const Value single = use<ResModelFactory>().get_http_res_model("solo").get_global_config();
  EXPECT_EQ(single["max_bandwidth_kbytes_per_sec"], 250);
  EXPECT_EQ(single["use_independent_pool"], true);
}

// A server value is taken only if it has the type of the default: 20 replaces the number -1 and
// false is accepted as a boolean, but the text yes is not, so use_independent_pool stays true.
TEST_F(ModelCtrlTest, TheServersDownloadSwitchesReplaceTheDefaultsOfTheirKind) {
  backend().service<ConfigCenterService>().publish(
      "vuvodez_biz",
      parse(R"({"cloud_download_switch":{"max_downloading_count":20,"use_independent_pool":"yes",
                                                        "foreground_notification_enabled":false}})"));
  // The configuration has to arrive before the bind, because binding is what hands it to the
  // model; no limit is set in this test.
  use<ConfigCenter>().get_configs_from_server({"vuvodez_biz"}, Spy());
  settle();
  bind("t1");
  const Value config = use<ResModelFactory>().get_http_res_multi_model("game").get_global_config();
  EXPECT_EQ(config["max_downloading_count"], 20);
  EXPECT_EQ(config["use_independent_pool"], true);
  EXPECT_EQ(config["foreground_notification_enabled"], false);
}

class ListenerCtrlTest : public SdkTestOn<Os::kAndroid> {};

// The controllers' tables reach a game by name on each controller's module.
TEST_F(ListenerCtrlTest, TheTablesAreExportedOnEveryController) {
  for (const std::string_view module : {"cloud_game.ctrl_proxys.abs_res_download_state_ctrl_proxy",
                                        "cloud_game.ctrl_proxys.game_listeners_download_ctrl_proxy",
                                        "cloud_game.ctrl_proxys.res_model_download_ctrl_proxy"}) {
    EXPECT_EQ(variable(module, "CONTROLLER_PARAMS")["TASK_TAG_NAME"], "task_tag") << module;
    EXPECT_EQ(variable(module, "CONTROLLER_LISTENER_NAMES")["LISTENER_GET_CUR_DOWNLOAD_PROGRESS"],
              "get_cur_download_progress_listener")
        << module;
    EXPECT_EQ(variable(module, "PROGRESS_INFO_KEY")["PERCENT"], "download_progress") << module;
    // The whole table is compared, not single entries, so adding, removing or renaming a state
    // also changes what games see and fails here.
    EXPECT_EQ(show(variable(module, "DOWNLOAD_STATE")),
              R"({"COMPLETE":"complete","DOWNLOADING":"downloading","FAILED":"failed","IDLE":"idle",)"
              R"("STOPPED":"stopped","UNKNOWN":"unknown"})")
        << module;
  }
}

// Here the game supplies the functions by name. A query with no matching function leaves its
// callback uncalled, with no empty answer in its place, so a caller must not count on a reply.
TEST_F(ListenerCtrlTest, TheGamesFunctionsAnswerAndMissingOnesNever) {
  CDLC_GAME_LISTENERS& ctrl = use<CDLC_GAME_LISTENERS>();
  const Spy speeds;
  // The game's function receives the answer callback as its argument and has to call it itself to
  // deliver the progress.
  Callback progress_fn = [](const Value& cb) { cb.callback()(map({{"download_progress", 0.5}})); };
  ctrl.set_impl("game_listeners", map({{"set_download_speed_listener", Value(Callback(speeds))},
                                       {"get_cur_download_progress_listener", Value(progress_fn)}}));
  ctrl.set_download_speed_limit(128);
  EXPECT_EQ(show(speeds.only()), "[128]");
  const Spy progress, speed, state;
  ctrl.get_current_download_progress(progress);
  ctrl.get_current_download_speed(speed);
  ctrl.get_current_download_state(state);
  EXPECT_EQ(show(progress.only()), R"([{"download_progress":0.5}])");
  EXPECT_EQ(speed.count(), 0u);
  EXPECT_EQ(state.count(), 0u);
  EXPECT_FALSE(ctrl.has_state_listener());

  ctrl.close();
  // The type outlasts close, but the functions do not: the query after it leaves the progress spy
  // at its single earlier call.
  EXPECT_EQ(ctrl.get_ctrl_type(), "game_listeners");
  ctrl.get_current_download_progress(progress);
  EXPECT_EQ(progress.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
