#include "vuvodez/cloud_game/cloud_time_limit_checker.h"

#include <cmath>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_connect_statemachine.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/qk_protocol.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#cloud_time_limit_checker";
constexpr double kExperienceDefault = 3600;
constexpr double kTotalDefault = 36000;
constexpr double kDownloadCompleteExperience = 1800;
// Beyond this a count of seconds has no 64-bit whole number and is sent as the number it is.
constexpr double kLargestWhole = 9.0e18;

int order_of(const Value& stage) {
  constexpr std::string_view kOrder[] = {TIME_LIMIT_STAGE::UNKNOWN,
                                         TIME_LIMIT_STAGE::IN_EXPERIENCE_TIME,
                                         TIME_LIMIT_STAGE::EXPERIENCE_TIME_END,
                                         TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING,
                                         TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING_2,
                                         TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END};
  for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i) {
    if (stage == kOrder[i]) return i;
  }
  return -1;
}

Value whole_seconds(double seconds) {
  const double whole = std::trunc(seconds);
  return std::abs(whole) < kLargestWhole ? Value(static_cast<int64_t>(whole)) : Value(whole);
}

}  // namespace

void CloudTimeLimitChecker::init() {
  use<CloudConnectStateMachine>();
  const Value env = use<CloudAdapter>().get_cloud_env();
  QkProtocol& protocol = use<QkProtocol>();
  protocol.set_env(CLOUD_API_ENV::RELEASE);
  if (env == CLOUD_API_ENV::DEBUG || env == CLOUD_API_ENV::PRE_RELEASE) protocol.set_env(env);
}

void CloudTimeLimitChecker::advance(std::string_view stage) {
  const int target = order_of(Value(stage));
  if (target < 0 || target <= order_of(record_[TIME_STATE_INFO_KEY::KEY_STAGE])) return;
  record_.set(TIME_STATE_INFO_KEY::KEY_STAGE, stage);
  const std::vector<Callback> listeners = listeners_;
  for (const Callback& listener : listeners) listener(record_);
}

void CloudTimeLimitChecker::apply(const Value& time_ctl, const Value& interval, const Value& msg) {
  if (time_ctl.is_table()) {
    play_seconds_ = time_ctl["playTimeSec"].number_or(0);
    record_.set(TIME_STATE_INFO_KEY::KEY_PLAY_TIME_SEC, play_seconds_);
    record_.set(TIME_STATE_INFO_KEY::KEY_EXPERIENCE_TIME_LIMIT_SEC,
                time_ctl["limitTimeSec"].or_if_nil(kExperienceDefault));
    record_.set(TIME_STATE_INFO_KEY::KEY_TOTAL_TIME_LIMIT_SEC,
                time_ctl["maxLimitTimeSec"].or_if_nil(kTotalDefault));
    record_.set(TIME_STATE_INFO_KEY::KEY_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC, kDownloadCompleteExperience);
    record_.set(TIME_STATE_INFO_KEY::KEY_REFRESH_TIME_STAMP, sdk().wall_time());
    record_.set(TIME_STATE_INFO_KEY::KEY_NEXT_INTERVAL, interval);
  }
  // An interval of no length would poll at every frame: it counts as none, as what is no duration does.
  if (const Seconds next = read_duration(interval, 0s); next > 0s) poll_interval_ = next.count();
  if (msg.is_table()) {
    const std::string id = to_text(msg["templateId"]);
    if (id == POLL_MSG_ID::MSG_TIPS) advance(TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING);
    if (id == POLL_MSG_ID::MSG_TIPS_2) advance(TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING_2);
    if (id == POLL_MSG_ID::MSG_FORBID_EXPERIENCE_TIME_END) advance(TIME_LIMIT_STAGE::EXPERIENCE_TIME_END);
    if (id == POLL_MSG_ID::MSG_FORBID_TOTAL_TIME_END) {
      scene_ = Scene::kKick;
      advance(TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END);
    }
  }
  if (time_ctl.is_table()) double_check(time_ctl);
}

void CloudTimeLimitChecker::double_check(const Value& time_ctl) {
  const double experience = time_ctl["limitTimeSec"].number_or(kExperienceDefault);
  const double total = time_ctl["maxLimitTimeSec"].number_or(kTotalDefault);
  if (play_seconds_ < experience) {
    advance(TIME_LIMIT_STAGE::IN_EXPERIENCE_TIME);
  } else if (play_seconds_ < total) {
    const Value stage = record_[TIME_STATE_INFO_KEY::KEY_STAGE];
    if (stage != TIME_LIMIT_STAGE::EXPERIENCE_TIME_END && stage != TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING &&
        stage != TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING_2) {
      advance(TIME_LIMIT_STAGE::EXPERIENCE_TIME_END);
    }
  } else {
    advance(TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END);
  }
}

void CloudTimeLimitChecker::poll(const Value& token, Callback cb, bool in_chain) {
  if (play_seconds_ >= 0 &&
      use<CloudConnectStateMachine>().current_connect_state() == CONNECT_STATES::CONNECTED) {
    play_seconds_ += poll_interval_;
  } else if (play_seconds_ < 0) {
    play_seconds_ = 0;
  }
  use<QkProtocol>().post(QkProtocol::SERVICE::CLOUD_MSG_CHECK,
                         map({{"msgToken", token}, {"playSeconds", whole_seconds(play_seconds_)}}),
                         [this, cb, in_chain](Args results) {
                           if (!polling_) {
                             if (in_chain) chain_running_ = false;
                             return;
                           }
                           if (scene_ == Scene::kNormal) {
                             if (results[0].truthy()) {
                               const Value data = results[1];
                               apply(data["timeCtl"], data["nextInterval"], data["msg"]);
                             } else {
                               use<Log>().error(kTag, "the play-time poll failed: ", results[1], " ",
                                                results[2]);
                             }
                           }
                           cb.apply(results);
                         });
}

void CloudTimeLimitChecker::step(Value token) {
  if (!polling_) {
    chain_running_ = false;
    return;
  }
  poll(
      token,
      [this, token](Args) {
        if (!polling_ || scene_ != Scene::kNormal) return;
        use<Timer>().once(Seconds(poll_interval_), [this, token] { step(token); });
      },
      true);
}

void CloudTimeLimitChecker::start_poll_time() {
  const Value token = use<CloudAdapter>().get_cloud_server_config()["msgToken"];
  polling_ = true;
  if (chain_running_) return;
  chain_running_ = true;
  step(token);
}

void CloudTimeLimitChecker::stop_poll_time() { polling_ = false; }

void CloudTimeLimitChecker::request_time_config(Callback cb) {
  poll(use<CloudAdapter>().get_cloud_server_config()["msgToken"], std::move(cb), false);
}

void CloudTimeLimitChecker::on_change_from_cloud_config() {
  const Value info = use<CloudAdapter>().get_server_config_data()["playTimeInfo"];
  if (!info["timeCtl"].is_table()) {
    use<Log>().warn(kTag, "the cloud configuration has no play-time state");
    return;
  }
  apply(info["timeCtl"], info["nextInterval"].or_if_nil(poll_interval_), {});
}

void CloudTimeLimitChecker::register_time_limit_state_changed(Callback listener) {
  for (const Callback& known : listeners_) {
    if (known == listener) return;
  }
  listeners_.push_back(std::move(listener));
}

Value time_limit_stages_table() {
  return map({{"UNKNOWN", TIME_LIMIT_STAGE::UNKNOWN},
              {"IN_EXPERIENCE_TIME", TIME_LIMIT_STAGE::IN_EXPERIENCE_TIME},
              {"EXPERIENCE_TIME_END", TIME_LIMIT_STAGE::EXPERIENCE_TIME_END},
              {"PLAY_TOTAL_TIME_COMING", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING},
              {"PLAY_TOTAL_TIME_COMING_2", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_COMING_2},
              {"PLAY_TOTAL_TIME_END", TIME_LIMIT_STAGE::PLAY_TOTAL_TIME_END}});
}

void CloudTimeLimitChecker::describe(Exports& exports) {
  exports.constant("TIME_LIMIT_STAGE", time_limit_stages_table());
  exports.constant("POLL_MSG_ID",
                   map({{"MSG_TIPS_2", POLL_MSG_ID::MSG_TIPS_2},
                        {"MSG_TIPS", POLL_MSG_ID::MSG_TIPS},
                        {"MSG_H5", POLL_MSG_ID::MSG_H5},
                        {"MSG_FORBID_EXPERIENCE_TIME_END", POLL_MSG_ID::MSG_FORBID_EXPERIENCE_TIME_END},
                        {"MSG_FORBID_TOTAL_TIME_END", POLL_MSG_ID::MSG_FORBID_TOTAL_TIME_END}}));
  exports.constant("STATE_INFO_KEY",
                   map({{"KEY_STAGE", TIME_STATE_INFO_KEY::KEY_STAGE},
                        {"KEY_PLAY_TIME_SEC", TIME_STATE_INFO_KEY::KEY_PLAY_TIME_SEC},
                        {"KEY_EXPERIENCE_TIME_LIMIT_SEC", TIME_STATE_INFO_KEY::KEY_EXPERIENCE_TIME_LIMIT_SEC},
                        {"KEY_TOTAL_TIME_LIMIT_SEC", TIME_STATE_INFO_KEY::KEY_TOTAL_TIME_LIMIT_SEC},
                        {"KEY_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC",
                         TIME_STATE_INFO_KEY::KEY_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC},
                        {"KEY_REFRESH_TIME_STAMP", TIME_STATE_INFO_KEY::KEY_REFRESH_TIME_STAMP},
                        {"KEY_NEXT_INTERVAL", TIME_STATE_INFO_KEY::KEY_NEXT_INTERVAL}}));
  exports.constant("DEFAULT_EXPERIENCE_TIME_LIMIT_SEC", kExperienceDefault);
  exports.constant("DEFAULT_TOTAL_TIME_LIMIT_SEC", kTotalDefault);
  exports.constant("DEFAULT_DOWNLOAD_COMPLETE_EXPERIENCE_LIMIT_SEC", kDownloadCompleteExperience);
  exports.constant("ENV", cloud_api_envs_table());
  exports.constant("SERVICE", map({{"CLOUD_MSG_CHECK", QkProtocol::SERVICE::CLOUD_MSG_CHECK}}));
  exports.constant("POLL_SCENE", map({{"SCENE_NORMAL", 0}, {"SCENE_KICK", 1}}));
  exports.constant("POLL_STATUS", map({{"STATUS_STOP", 0}, {"STATUS_POLLING", 1}}));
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
