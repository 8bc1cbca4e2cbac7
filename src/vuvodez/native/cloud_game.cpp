#include "vuvodez/native/cloud_game.h"

#include <utility>

#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "native#modules.cloud_game";

namespace EVENT_TYPE {
constexpr std::string_view SET_SPEED = "set_speed";
constexpr std::string_view GET_SPEED = "get_speed";
constexpr std::string_view GET_DOWNLOAD_PROGRESS = "get_download_progress";
constexpr std::string_view VISIBILITY_CHANGE = "visibility_change";
constexpr std::string_view SESSION_TIME_DOWN = "session_time_down";
}  // namespace EVENT_TYPE

namespace PARAMS_KEY {
constexpr std::string_view TYPE = "type";
constexpr std::string_view MAX_SPEED = "max_speed";
constexpr std::string_view ACTUAL_SPEED = "actual_speed";
constexpr std::string_view VISIBILITY = "visibility";
constexpr std::string_view DOWNLOAD_PROGRESS = "download_progress";
constexpr std::string_view TIME_DOWN = "remain_time";
constexpr std::string_view SET_SPEED_RESULT = "set_speed_result";
constexpr std::string_view RESULT_CODE = "result_code";
}  // namespace PARAMS_KEY

namespace START_GAME_RESULT_CODE {
constexpr int CODE_SUCCESS = 0;
constexpr int CODE_FAILED = 1;
constexpr int CODE_GO_MINI_GAME = 2;
}  // namespace START_GAME_RESULT_CODE

constexpr std::string_view kGameListeners = "game_listeners";

Value event_types() {
  using namespace EVENT_TYPE;
  return map({VUVODEZ_NAMED(SET_SPEED), VUVODEZ_NAMED(GET_SPEED), VUVODEZ_NAMED(GET_DOWNLOAD_PROGRESS),
              VUVODEZ_NAMED(VISIBILITY_CHANGE), VUVODEZ_NAMED(SESSION_TIME_DOWN)});
}

Value params_keys() {
  using namespace PARAMS_KEY;
  return map({VUVODEZ_NAMED(TYPE), VUVODEZ_NAMED(MAX_SPEED), VUVODEZ_NAMED(ACTUAL_SPEED),
              VUVODEZ_NAMED(VISIBILITY), VUVODEZ_NAMED(DOWNLOAD_PROGRESS), VUVODEZ_NAMED(TIME_DOWN),
              VUVODEZ_NAMED(SET_SPEED_RESULT), VUVODEZ_NAMED(RESULT_CODE)});
}

Value start_result_codes() {
  using namespace START_GAME_RESULT_CODE;
  return map({VUVODEZ_NAMED(CODE_SUCCESS), VUVODEZ_NAMED(CODE_FAILED), VUVODEZ_NAMED(CODE_GO_MINI_GAME)});
}

}  // namespace

void NativeCloudGame::is_cloud_game_available(Callback cb) {
  if (!cb) return;
  native_reply::notify(cb, native_reply::SUCC, "get cloud game available success",
                       map({{"available", true}}));
}

void NativeCloudGame::start_cloud_game(Callback cb) {
  use<CloudGameFacade>().start_cloud_game(
      [cb](bool ok) {
        const int code = ok ? START_GAME_RESULT_CODE::CODE_SUCCESS : START_GAME_RESULT_CODE::CODE_FAILED;
        native_reply::notify(cb, native_reply::SUCC, "start cloud game success",
                             map({{PARAMS_KEY::RESULT_CODE, code}}));
      },
      {});
}

void NativeCloudGame::register_cloud_event_listener(Callback listener) {
  listener_ = std::move(listener);
  if (std::exchange(is_handed_over_, true)) return;
  const Value controller = map({
      {"get_cur_download_progress_listener", Callback([this](Callback question) {
         ask(progress_questions_, question, EVENT_TYPE::GET_DOWNLOAD_PROGRESS);
       })},
      {"get_cur_download_speed_listener",
       Callback([this](Callback question) { ask(speed_questions_, question, EVENT_TYPE::GET_SPEED); })},
      {"set_download_speed_listener", Callback([this](const Value& speed) { cb_set_download_speed(speed); })},
  });
  const Value listeners = map({
      {"visibility_change_listener", Callback([this](const Value& visible) {
         send_event(
             map({{PARAMS_KEY::TYPE, EVENT_TYPE::VISIBILITY_CHANGE}, {PARAMS_KEY::VISIBILITY, visible}}));
       })},
      {"alive_count_down_listener", Callback([this](const Value& remaining) {
         send_event(
             map({{PARAMS_KEY::TYPE, EVENT_TYPE::SESSION_TIME_DOWN}, {PARAMS_KEY::TIME_DOWN, remaining}}));
       })},
  });
  use<CloudGameFacade>().setup(
      map({{"download_controller_type", kGameListeners}, {"download_controller_data", controller}}),
      listeners);
}

void NativeCloudGame::ask(std::vector<Callback>& questions, const Callback& question,
                          std::string_view event_type) {
  questions.push_back(question);
  if (questions.size() == 1) send_event(map({{PARAMS_KEY::TYPE, event_type}}));
}

void NativeCloudGame::answer(std::vector<Callback>& questions, const Value& record, std::string_view what) {
  if (questions.empty()) return use<Log>().warn(kTag, "an answer to no open question of ", what);
  for (const Callback& question : std::exchange(questions, {})) question(record);
}

void NativeCloudGame::notify_download_progress(const Value& progress) {
  answer(progress_questions_, progress, "progress");
}

void NativeCloudGame::notify_actual_download_speed(const Value& speed) {
  answer(speed_questions_, speed, "speed");
}

void NativeCloudGame::notify_set_speed_result(const Value& result) {
  if (result[PARAMS_KEY::SET_SPEED_RESULT].is_true())
    use<CloudGameFacade>().handle_set_download_speed_result(true);
}

void NativeCloudGame::notify_download_finish() { use<Log>().info(kTag, "the game's download has finished"); }

void NativeCloudGame::cb_set_download_speed(const Value& max_speed) {
  send_event(map({{PARAMS_KEY::TYPE, EVENT_TYPE::SET_SPEED}, {PARAMS_KEY::MAX_SPEED, max_speed}}));
}

void NativeCloudGame::show_input_method(const Value& params, Callback cb) {
  use<CloudGameVendor>().show_input_method(std::move(cb), params);
}

void NativeCloudGame::send_event(Value event) {
  if (!listener_) return;
  native_reply::notify(listener_, native_reply::SUCC, "", std::move(event));
}

void NativeCloudGame::describe(Exports& exports) {
  exports.function("is_cloud_game_available", &NativeCloudGame::is_cloud_game_available);
  exports.function("start_cloud_game", &NativeCloudGame::start_cloud_game);
  exports.function("register_cloud_event_listener", &NativeCloudGame::register_cloud_event_listener);
  exports.function("notify_download_progress", &NativeCloudGame::notify_download_progress);
  exports.function("notify_actual_download_speed", &NativeCloudGame::notify_actual_download_speed);
  exports.function("notify_set_speed_result", &NativeCloudGame::notify_set_speed_result);
  exports.function("notify_download_finish", &NativeCloudGame::notify_download_finish);
  exports.function("cb_set_download_speed", &NativeCloudGame::cb_set_download_speed);
  exports.function("show_input_method", &NativeCloudGame::show_input_method);
  exports.constant("EVENT_TYPE", event_types());
  exports.constant("PARAMS_KEY", params_keys());
  exports.constant("START_GAME_RESULT_CODE", start_result_codes());
}

}  // namespace vuvodez
