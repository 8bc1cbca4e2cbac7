// What the cloud vendor relays of the gateway's steps and of the local download, and the cloud
// configuration that it passes through from the cloud API.
#include <cmath>

#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_download_rules.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_cloud_game#";
constexpr int64_t kSpeedLogInterval = 5;
constexpr int kNoRecordCode = -1;

}  // namespace

void CloudGameVendor::subscribe_relays() {
  if (relays_subscribed_) return;
  relays_subscribed_ = true;
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::PAY_INVOKE, [this] { use<CloudStat>().pay_begin(); });
  topics.subscribe(topic::analytics::CREATE_ORDER, [this] { use<CloudStat>().create_order_finish(); });
  topics.subscribe(topic::quarvel::PAY,
                   [this](const Value& record) { use<CloudStat>().pay_end(true, record); });
  topics.subscribe(topic::quarvel::PAY_FAILED,
                   [this](const Value& record) { use<CloudStat>().pay_end(false, record); });
  topics.subscribe(topic::quarvel::VENDOR_LOGIN_BEGIN, [this](const Value& name) { on_login_begin(name); });
  topics.subscribe(topic::quarvel::VENDOR_LOGIN_END,
                   [this](const Value& succ, const Value& record) { on_login_end(succ, record); });
  topics.subscribe(topic::quarvel::ACQUIRE, [this](const Value& user) { on_acquire(user); });
  topics.subscribe(topic::quarvel::ACQUIRE_FAILED,
                   [this](const Value& record) { on_acquire_failed(record); });
  topics.subscribe(topic::analytics::REGISTER, [this] { use<CloudStat>().vendor_register_end(); });
  topics.subscribe(topic::quarvel::INITED, [this](Args result) { on_init_end(result); });
  topics.subscribe(CLOUD_TOPIC::TOPIC_DOWNLOAD_STATE_CHANGED,
                   [this](const Value& record) { on_download_state_changed(record); });
  topics.subscribe(CLOUD_TOPIC::TOPIC_LIMIT_STATE_CHANGE,
                   [this](const Value& state) { on_limit_state_changed(state); });
}

void CloudGameVendor::cast_login_event(std::string_view event, const Value& result) {
  // Only a phone that streams tells the cloud instance of its login.
  if (use<CloudStat>().get_mobile_run_mode() != MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE) return;
  use<Zuvoze>().cast(kChannel, "CAST_LOGIN_EVENT", map({{"login_event", event}, {"login_result", result}}),
                     {});
}

void CloudGameVendor::on_login_begin(const Value& vendor_name) {
  use<CloudStat>().vendor_login_begin(vendor_name);
  cast_login_event(LOGIN_EVENT::LOGIN_BEGIN);
}

void CloudGameVendor::on_login_end(const Value& succ, const Value& record) {
  if (succ.truthy()) {
    use<CloudStat>().vendor_login_end(true, record);
  } else {
    const Value code = record.is_table() ? record["code"] : Value(kNoRecordCode);
    use<CloudStat>().vendor_login_end(false, code, record["msg"].or_if_nil(""));
  }
  cast_login_event(LOGIN_EVENT::LOGIN_END, succ.truthy());
}

void CloudGameVendor::on_acquire(const Value&) {
  use<CloudStat>().vendor_acquire_end(true, map({{"is_guest", use<Gateway>().is_sorcel_guest()}}));
  cast_login_event(LOGIN_EVENT::ACQUIRE_END, true);
}

void CloudGameVendor::on_acquire_failed(const Value& record) {
  use<CloudStat>().vendor_acquire_end(false, record["code"], record["msg"]);
  cast_login_event(LOGIN_EVENT::ACQUIRE_END, false);
}

void CloudGameVendor::on_init_end(Args result) {
  const bool succ = result[0].truthy();
  use<CloudStat>().cloudgame_init_end(succ, result[1]);
  if (!succ) use<CloudDownloadRules>().handle_failed_in_start_cloud();
}

void CloudGameVendor::on_download_state_changed(const Value& record) {
  // A speed that is no finite number in kilobits counts as none, like an absent one: the host takes JSON.
  double speed = record["speed"].number_or(0) * 8;
  if (!std::isfinite(speed)) speed = 0;
  use<Zuvoze>().cast(kChannel, "CAST_DOWNLOAD_SPEED_CHANGED", map({{"speed", speed}}), {});
  const int64_t now = sdk().wall_time();
  if (now - last_speed_log_ < kSpeedLogInterval) return;
  last_speed_log_ = now;
  use<Log>().debug(kTag, "download speed (kbit/s): ", speed);
}

void CloudGameVendor::on_limit_state_changed(const Value& state) {
  set_cloud_info(INFO_KEY::INFO_KEY_DOWNLOAD_SPEED_CONTROL, state);
}

// --- The configuration, passed through ---

void CloudGameVendor::request_cloud_server_config(Callback cb) {
  api().request_cloud_config([this, cb](Args answer) {
    if (!answer[0].truthy()) use<Log>().warn(kTag, "cloud config check failed: ", answer[1], " ", answer[2]);
    cb.apply(answer);
  });
}

void CloudGameVendor::request_cloud_static_config(Callback cb) {
  api().request_cloud_static_config([cb](Args answer) { cb.apply(answer); });
}

void CloudGameVendor::observer_cloud_static_config_refresh(Callback cb) {
  api().observer_cloud_static_config_refresh(cb);
}

Value CloudGameVendor::get_cloud_static_config() { return api().get_cloud_static_config(); }
Value CloudGameVendor::get_server_config_data() { return api().get_server_config_data(); }
Value CloudGameVendor::get_config_game_res_info() { return api().get_game_res_info(); }
Value CloudGameVendor::get_current_play_config() { return api().get_current_play_config(); }
Value CloudGameVendor::get_cloud_env() { return api().get_cloud_env(); }
double CloudGameVendor::get_min_download_speed() { return api().get_min_download_speed(); }

}  // namespace vuvodez
