// The one object through which a game reaches the monitoring package. Each member passes the call on to the
// module that owns the operation, under the package's protection: a failure never reaches the game, it counts
// toward the package's error threshold, and the member gives nothing. Label setters work at any time; the
// recording members are dropped or refused by their owners until the package has started.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Apm;
class ApmModule;
class EngineStats;
class ApmSpan;
class EventPoster;
class Stats;

class Dorix final : public Module {
 public:
  using Module::Module;

  void load() override;
  void set_namespace(const Value& name_space);
  void set_quality_level(const Value& level);
  void set_device_level(const Value& level);
  void set_game_version(const Value& version);
  void set_login_func(const Value& func);
  void set_logout_func(const Value& func);
  void set_static_label(const Value& key, const Value& value);
  // The function gets `args` spread, or one empty list when there are none.
  void add_dynamic_label(const Value& key, const Value& func, const Value& args = {});
  void del_dynamic_label(const Value& key);
  void set_scene_func(const Value& func);
  // The function gives two or three coordinates.
  void set_position_func(const Value& func);
  // Methods: 1 get, 2 post, 3 patch, 4 delete, 5 put.
  void count_platform_api_call(const Value& server, const Value& api, const Value& response_code,
                               const Value& cost_ms, const Value& request_method,
                               const Value& caller_module = {});
  void count_game_rpc_call(const Value& service, const Value& succ, const Value& response_code,
                           const Value& cost_ms, const Value& caller_module = {});
  // Null when the name is taken or the namespace is invalid.
  std::shared_ptr<Stats> new_custom_stats(std::string_view name, const Value& name_space);
  // Once per frame, with the frame time in seconds.
  void engine_stats_update_delta_time(const Value& dt);
  void set_engine(const Value& engine_type, const Value& engine_data_func);
  void trace_collect(const ApmSpan& span);
  void event_post(std::string_view event_name, const Value& labels, const Value& trace_id, const Value& msg,
                  const Value& stats);
  std::shared_ptr<EventPoster> new_event_poster(std::string_view event_name, const Value& stats_func,
                                                const Value& args = {});
  void register_module(std::string_view name, std::unique_ptr<ApmModule> module);
  void set_cjson_lib_path(const Value& name);
  void register_abnormal_metrics_cb(const Value& settings, const Value& callback);
  void collect_mem_profiling(const Value& memory);
  void register_flamegraph_fns(const Value& flamegraph_fn, const Value& remove_file_fn);
  void record_login_event(const Value& typ, const Value& ret, const Value& cost_ms, const Value& msg = {},
                          const Value& custom_labels = {}, const Value& custom_stats = {});
  void record_loading_scene_event(const Value& from_scene, const Value& to_scene, const Value& cost_ms,
                                  const Value& msg = {}, const Value& custom_labels = {},
                                  const Value& custom_stats = {});

  void describe(Exports& exports) override;

 private:
  // The checks that both ready-made events share; false after a warning.
  bool passes_common_checks(const Value& cost_ms, const Value& msg, const Value& custom_labels,
                            const Value& custom_stats);
  void post_ready_made(std::string_view event_name, const Value& labels, const Value& cost_ms,
                       const Value& msg, const Value& custom_labels, const Value& custom_stats);

  Apm* apm_ = nullptr;
  EngineStats* engine_stats_ = nullptr;
};

}  // namespace vuvodez
