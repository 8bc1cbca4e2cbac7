// `vuvodez_live_api`: the live-stream schedules of the profile service, and the heartbeat that tells it the
// player is in a room. At most one heartbeat loop lives, for one schedule.
//
// Requests answer cb(true, the reply's data) or the server-API base's failure.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class LiveApi final : public Module {
 public:
  // Seconds between heartbeats while no reply has named an interval.
  static constexpr double kFirstInterval = 180;
  static constexpr double kShortestInterval = 10;

  using Module::Module;
  void load() override;

  // Refuse a missing id with BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER.
  void get_topical_scheds(const Value& topic_id, Callback cb);
  void live_sched_tick(const Value& sched_id, Callback cb);
  void enter(const Value& sched_id, Callback cb);
  void exit(const Value& sched_id, Callback cb);

  // Send the game's table as it is.
  void get_topical_scheds_with_params(const Value& params, Callback cb);
  void live_sched_tick_with_params(const Value& params, Callback cb);
  void enter_with_params(const Value& params, Callback cb);
  void exit_with_params(const Value& params, Callback cb);

  // Starts the heartbeat of a schedule, replacing any other loop; the running schedule keeps its loop and
  // its first handler. The handler gets each reply's data.
  void start_live_sched_loop_tick(const Value& sched_id, Callback loop_tick_handler);
  void stop_live_sched_loop_tick();

  void describe(Exports& exports) override;

  // Read whenever a heartbeat reply names no interval. The game may change it; a value that is no finite
  // number is refused, so that a heartbeat always has a time.
  double default_tick_interval = kFirstInterval;
  void set_default_tick_interval(const Value& seconds);

 private:
  struct Loop {
    std::string sched_id;  // As text, for comparing.
    Value sched;           // As the game gave it, for sending.
    std::string id;
  };

  Callback with_data(Callback cb);
  void post(std::string_view api, const Value& params, Callback cb);
  bool is_current(const Loop& loop) const;
  void beat(Loop loop, Callback handler);
  void after_beat(const Loop& loop, const Callback& handler, Args answer);

  std::optional<ServerApi> api_;
  std::optional<Loop> loop_;
  double interval_ = kFirstInterval;
};

}  // namespace vuvodez
