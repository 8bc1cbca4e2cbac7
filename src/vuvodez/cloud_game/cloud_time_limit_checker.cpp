#include "vuvodez/cloud_game/cloud_time_limit_checker.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {

// TODO(cloud_game): the play-time poll; until it stands the stage stays "unkonwn".
void CloudTimeLimitChecker::init() {}
void CloudTimeLimitChecker::start_poll_time() {}
void CloudTimeLimitChecker::stop_poll_time() { polling_ = false; }
void CloudTimeLimitChecker::request_time_config(Callback cb) { cb(false, -1, "not built"); }
void CloudTimeLimitChecker::on_change_from_cloud_config() {}

void CloudTimeLimitChecker::register_time_limit_state_changed(Callback listener) {
  for (const Callback& known : listeners_) {
    if (known == listener) return;
  }
  listeners_.push_back(std::move(listener));
}

void CloudTimeLimitChecker::describe(Exports& exports) {
  exports.constant("TIME_LIMIT_STAGE",
                   map({{"UNKNOWN", TIME_LIMIT_STAGE::UNKNOWN},
                        {"IN_EXPERIENCE_TIME", TIME_LIMIT_STAGE::IN_EXPERIENCE_TIME},
                        {"EXPERIENCE_TIME_END", TIME_LIMIT_STAGE::EXPERIENCE_TIME_END},
                        {"PLAY_TOTAL_TIME_COMING", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING},
                        {"PLAY_TOTAL_TIME_COMING_2", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING_2},
                        {"PLAY_TOTAL_TIME_END", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END}}));
  exports.function("init", &CloudTimeLimitChecker::init);
  exports.function("start_poll_time", &CloudTimeLimitChecker::start_poll_time);
  exports.function("stop_poll_time", &CloudTimeLimitChecker::stop_poll_time);
  exports.function("request_time_config", &CloudTimeLimitChecker::request_time_config);
  exports.function("on_change_from_cloud_config", &CloudTimeLimitChecker::on_change_from_cloud_config);
  exports.function("register_time_limit_state_changed",
                   &CloudTimeLimitChecker::register_time_limit_state_changed);
  exports.function("current_state_info", &CloudTimeLimitChecker::current_state_info);
}

}  // namespace vuvodez
