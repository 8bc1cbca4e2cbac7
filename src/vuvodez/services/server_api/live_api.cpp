#include "vuvodez/services/server_api/live_api.h"

#include <algorithm>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "live#vuvodez_live_api";
constexpr ServerApiOptions kAsAccountAndPlayer{.use_mivo_token = true, .use_tiklo_token = true};
constexpr int kArchived = -1;

bool is_missing(const Value& id) { return id.is_nil(); }

void refuse(const Callback& cb, std::string_view message) {
  cb(false, BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, message);
}

}  // namespace

void LiveApi::load() { api_.emplace(sdk(), "tesh"); }

Callback LiveApi::with_data(Callback cb) {
  return [this, cb = std::move(cb)](Args answer) {
    if (answer[0].truthy()) {
      cb(true, answer[1]["data"]);
      return;
    }
    use<Log>().debug(kTag, "request failed: ", answer[1], " ", answer[2]);
    cb.apply(answer);
  };
}

void LiveApi::post(std::string_view api, const Value& params, Callback cb) {
  api_->post(api, {}, table_or_empty(params), kAsAccountAndPlayer, with_data(std::move(cb)));
}

void LiveApi::get_topical_scheds(const Value& topic_id, Callback cb) {
  if (is_missing(topic_id)) return refuse(cb, "invalid topic_id");
  get_topical_scheds_with_params(map({{"topic_id", topic_id}}), std::move(cb));
}

void LiveApi::get_topical_scheds_with_params(const Value& params, Callback cb) {
  api_->get("/live_sched/openapi/get_topical_scheds", {}, table_or_empty(params), kAsAccountAndPlayer,
            with_data(std::move(cb)));
}

void LiveApi::live_sched_tick(const Value& sched_id, Callback cb) {
  if (is_missing(sched_id)) return refuse(cb, "invalid sched_id");
  live_sched_tick_with_params(map({{"sched_id", sched_id}}), std::move(cb));
}

void LiveApi::live_sched_tick_with_params(const Value& params, Callback cb) {
  post("/live_sched/api/tick", params, std::move(cb));
}

void LiveApi::enter(const Value& sched_id, Callback cb) {
  if (is_missing(sched_id)) return refuse(cb, "invalid sched_id");
  enter_with_params(map({{"sched_id", sched_id}}), std::move(cb));
}

void LiveApi::enter_with_params(const Value& params, Callback cb) {
  post("/live_sched/api/enter", params, std::move(cb));
}

void LiveApi::exit(const Value& sched_id, Callback cb) {
  if (is_missing(sched_id)) return refuse(cb, "invalid sched_id");
  exit_with_params(map({{"sched_id", sched_id}}), std::move(cb));
}

void LiveApi::exit_with_params(const Value& params, Callback cb) {
  post("/live_sched/api/exit", params, std::move(cb));
}

void LiveApi::start_live_sched_loop_tick(const Value& sched_id, Callback loop_tick_handler) {
  if (is_missing(sched_id)) return;
  if (loop_ && loop_->sched_id == to_text(sched_id)) return;
  loop_ = Loop{to_text(sched_id), sched_id, sdk().uuid()};
  beat(*loop_, std::move(loop_tick_handler));
}

void LiveApi::stop_live_sched_loop_tick() { loop_.reset(); }

bool LiveApi::is_current(const Loop& loop) const {
  return loop_ && loop_->sched_id == loop.sched_id && loop_->id == loop.id;
}

void LiveApi::beat(Loop loop, Callback handler) {
  live_sched_tick(loop.sched, [this, loop, handler](Args answer) { after_beat(loop, handler, answer); });
}

void LiveApi::after_beat(const Loop& loop, const Callback& handler, Args answer) {
  if (!is_current(loop)) {
    use<Log>().debug(kTag, "heartbeat of an ended loop: ", loop.sched_id);
    return;
  }
  const Value data = answer[0].truthy() ? answer[1] : Value();
  if (!data.is_nil()) {
    handler(data);
    const Value next = data["next_interval"];
    if (next == kArchived) {
      stop_live_sched_loop_tick();
      return;
    }
    // An interval that is no duration (a text such as "1e999" reads as infinity) counts as none.
    interval_ = std::max(read_duration(next, Seconds(default_tick_interval)).count(), kShortestInterval);
  }
  use<Timer>().once(Seconds(interval_), [this, loop, handler] {
    if (!is_current(loop)) {
      use<Log>().debug(kTag, "timer of an ended loop: ", loop.sched_id);
      return;
    }
    beat(loop, handler);
  });
}

void LiveApi::set_default_tick_interval(const Value& seconds) {
  constexpr Seconds kRefused{-1};
  const Seconds given = read_duration(seconds, kRefused);
  if (given == kRefused) {
    use<Log>().warn(kTag, "default_tick_interval refused: ", seconds);
    return;
  }
  default_tick_interval = given.count();
}

void LiveApi::describe(Exports& exports) {
  exports.function("get_topical_scheds", &LiveApi::get_topical_scheds);
  exports.function("get_topical_scheds_with_params", &LiveApi::get_topical_scheds_with_params);
  exports.function("live_sched_tick", &LiveApi::live_sched_tick);
  exports.function("live_sched_tick_with_params", &LiveApi::live_sched_tick_with_params);
  exports.function("enter", &LiveApi::enter);
  exports.function("enter_with_params", &LiveApi::enter_with_params);
  exports.function("exit", &LiveApi::exit);
  exports.function("exit_with_params", &LiveApi::exit_with_params);
  exports.function("start_live_sched_loop_tick", &LiveApi::start_live_sched_loop_tick);
  exports.function("stop_live_sched_loop_tick", &LiveApi::stop_live_sched_loop_tick);
  exports.function("set_default_tick_interval", &LiveApi::set_default_tick_interval);
  exports.variable("default_tick_interval", [this] { return default_tick_interval; });
}

}  // namespace vuvodez
