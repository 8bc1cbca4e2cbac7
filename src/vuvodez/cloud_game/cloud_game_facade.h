// `cloud_game_facade`: what games, the native host API and the cloud pages call of cloud play on the device.
// A game sets it up with a download controller and listeners, starts and stops the stream, leaves it, hands
// over to local play, and reads the records that the cloud pages show. It is told when the stream's view is
// shown or hidden, how each start went, why the stream was left, and how long a paused stream has left.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/cloud_game/cloud_state_manager.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

class ResStateListener;

class CloudGameFacade final : public Module {
 public:
  struct EXIT_CODE {
    static constexpr int CONNECT_INTERRUPTED = 1;
    static constexpr int CONNECT_END = 2;
  };
  static constexpr int kPauseCountDown = 120;
  static constexpr Seconds kProgressPollInterval{5};

  using Module::Module;

  // opts {download_controller_type, download_controller_data}; listeners by name. Absent names keep theirs.
  void setup(const Value& opts = {}, const Value& listeners = {});
  void init();
  bool is_init() const { return initialised_; }
  // The start listener, then cb, get (true) or (false, code, message).
  void start_cloud_game(Callback cb = {}, const Value& opts = {});
  void stop_cloud_game(Callback cb = {});
  // cb(true, is_available) or cb(false, code, message).
  void check_cloud_game_available(Callback cb);
  // Asks the player first unless is_force.
  void exit_cloud_game(bool is_force = false, const Value& params = {}, Callback cb = {});
  void close_cloud_game_view(const Value& params = {}, Callback cb = {});
  void js_close_cloud_game_view(const Value& params = {}, Callback cb = {});
  void start_game_activity(const Value& is_force = {});
  void open_full_download();
  void start_download();
  // The state manager's live aggregate; read often, so it is asked here without a call of its own.
  const Value& get_cloud_state_info() { return state_manager_.in(sdk()).get_cloud_state_info(); }
  Value get_download_info_for_ui();
  Value get_quality_info();
  // cb(success, the level now in force).
  void change_quality_level(const Value& params, Callback cb);
  void show_network_state(const Value& params);
  void notify_total_time_end(const Value& time_limit);
  void update_time_limit_state_info(const Value& time_limit);
  std::string cloud_game_play_mode();
  void clip_plain_text(const Value& label, const Value& text);
  bool is_cloud_game_visible();
  void set_visibility_change_listener(Callback listener) { visibility_listener_ = listener; }
  void set_cloud_game_alive_count_down_listener(Callback listener) { count_down_listener_ = listener; }
  void handle_set_download_speed_result(const Value& is_success) {}
  void stop_get_download_progress() { poll_stopped_ = true; }

  void describe(Exports& exports) override;

 private:
  void on_visibility(bool visible);
  void start_pause_count_down();
  void count_down_step(Generation::Mark mark, int64_t start, int length, int count);
  void on_pause_time_out();
  void start_progress_poll();
  void poll_step();
  void query_progress();
  void on_progress(const Value& record);
  void query_speed();
  void on_speed_limit(const Value& speed);
  bool is_download_complete();
  ResStateListener* choose_controller(const Value& type);

  bool initialised_ = false;
  ResStateListener* controller_ = nullptr;
  Callback start_listener_;
  Callback exit_listener_;
  Callback count_down_listener_;
  Callback visibility_listener_;
  Callback progress_notify_listener_;
  Value last_progress_;
  Value last_speed_;
  Value last_state_;
  Value last_start_result_;
  bool last_start_timed_out_ = false;
  bool visible_ = false;
  bool poll_started_ = false;
  bool poll_stopped_ = false;
  // Each pause countdown has its own generation: a successful start or a newer countdown ends it.
  Generation count_downs_;
  UsedModule<CloudStateManager> state_manager_;
};

}  // namespace vuvodez
