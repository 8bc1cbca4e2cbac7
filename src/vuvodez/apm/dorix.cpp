/*
 * Passes calls from the game to the modules that do the work, with each call run inside a guard of
 * Apm. Most members only look up the owner and pass the arguments on unchanged. The two ready-made
 * events, login and scene loading, do more: they check their arguments, build labels and stats,
 * and post through ApmEvent. describe() exports the bridge versions, which pack trailing arguments
 * into lists and turn made objects into plain values. load() must run before the per-frame member,
 * which uses the pointers stored there.
 */
#include "vuvodez/apm/dorix.h"

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/event/event.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/profile/flamegraph.h"
#include "vuvodez/apm/profile/mem_profiling.h"
#include "vuvodez/apm/stats/call_stats.h"
#include "vuvodez/apm/stats/collector.h"
#include "vuvodez/apm/stats/engine_stats.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/apm/trace/collector.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_interface";

// Absent, a table, or the empty text.
bool is_illegal_name(const Value& value) { return value.is_nil() || value.is_table() || value == ""; }

// Copies the arguments into a list of its own, so that a variable number of them fits the single
// args parameter of the native members. No arguments give an empty list, not nil.
Value list_of(Args args) { return Value(std::vector<Value>(args.begin(), args.end())); }

// A member whose arguments are read under the protection: a missing or mistyped one fails the call, which the
// package's error handler counts, and the member gives nothing.
template <detail::Lambda F>
Callback guarded(Sdk& sdk, F typed) {
  // The callback keeps the Sdk by reference, so the Sdk must outlive every exported function made
  // here. The results are declared outside the guarded body, so they stay empty when the body is
  // cut short by a failure.
  return [&sdk, typed = Callback::strict(std::move(typed))](Args args) {
    Values results;
    sdk.use<Apm>().guard([&] { results = typed.apply(args); });
    return results;
  };
}

}  // namespace

// The per-frame member looks nothing up.
void Dorix::load() {
  // engine_stats_update_delta_time() uses both pointers without a null check, so no frame may be
  // reported before this has run.
  apm_ = &use<Apm>();
  engine_stats_ = &use<EngineStats>();
}

// The owner is looked up inside the lambda, not before it, so a failing lookup is covered by the
// guard just like a failing setter. The members below follow the same pattern; keep new lookups
// inside the body too.
void Dorix::set_namespace(const Value& name_space) {
  use<Apm>().guard([&] { use<Labeler>().set_namespace(name_space); });
}
void Dorix::set_quality_level(const Value& level) {
  use<Apm>().guard([&] { use<Labeler>().set_quality_level(level); });
}
void Dorix::set_device_level(const Value& level) {
  use<Apm>().guard([&] { use<Labeler>().set_device_level(level); });
}
void Dorix::set_game_version(const Value& version) {
  use<Apm>().guard([&] { use<Labeler>().set_game_version(version); });
}
void Dorix::set_login_func(const Value& func) {
  use<Apm>().guard([&] { use<Labeler>().set_login_func(func); });
}
void Dorix::set_logout_func(const Value& func) {
  use<Apm>().guard([&] { use<Labeler>().set_logout_func(func); });
}
void Dorix::set_static_label(const Value& key, const Value& value) {
  use<Apm>().guard([&] { use<Labeler>().set_static_label(key, value); });
}
void Dorix::add_dynamic_label(const Value& key, const Value& func, const Value& args) {
  use<Apm>().guard([&] { use<Labeler>().add_dynamic_label(key, func, args); });
}
void Dorix::del_dynamic_label(const Value& key) {
  use<Apm>().guard([&] { use<Labeler>().del_dynamic_label(key); });
}
void Dorix::set_scene_func(const Value& func) {
  use<Apm>().guard([&] { use<Labeler>().set_scene_func(func); });
}
void Dorix::set_position_func(const Value& func) {
  use<Apm>().guard([&] { use<Labeler>().set_position_func(func); });
}

void Dorix::count_platform_api_call(const Value& server, const Value& api, const Value& response_code,
                                    const Value& cost_ms, const Value& request_method,
                                    const Value& caller_module) {
  use<Apm>().guard([&] {
    use<ApiStats>().count_platform_api_call(server, api, response_code, cost_ms, request_method,
                                            caller_module);
  });
}

void Dorix::count_game_rpc_call(const Value& service, const Value& succ, const Value& response_code,
                                const Value& cost_ms, const Value& caller_module) {
  use<Apm>().guard(
      [&] { use<RpcStats>().count_game_rpc_call(service, succ, response_code, cost_ms, caller_module); });
}

// The pointer is declared outside the guard because the body cannot return it. It stays null if
// the body fails before the assignment, so callers must test it.
std::shared_ptr<Stats> Dorix::new_custom_stats(std::string_view name, const Value& name_space) {
  std::shared_ptr<Stats> made;
  use<Apm>().guard([&] { made = use<StatsRegistry>().new_stats(name, name_space); });
  return made;
}

// Runs through guard_inline and the stored pointers, unlike the other members, which look up Apm
// and the owner on each call.
void Dorix::engine_stats_update_delta_time(const Value& dt) {
  apm_->guard_inline([&] { engine_stats_->update(dt); });
}

void Dorix::set_engine(const Value& engine_type, const Value& engine_data_func) {
  use<Apm>().guard([&] { use<EngineStats>().set_engine(engine_type, engine_data_func); });
}

void Dorix::trace_collect(const ApmSpan& span) {
  use<Apm>().guard([&] { use<TraceCollector>().collect(span); });
}

void Dorix::event_post(std::string_view event_name, const Value& labels, const Value& trace_id,
                       const Value& msg, const Value& stats) {
  use<Apm>().guard([&] { use<ApmEvent>().post(event_name, labels, trace_id, msg, stats); });
}

std::shared_ptr<EventPoster> Dorix::new_event_poster(std::string_view event_name, const Value& stats_func,
                                                     const Value& args) {
  std::shared_ptr<EventPoster> made;
  use<Apm>().guard([&] {
    // The callback is taken from the value inside the guard, so a failure there also ends in a
    // null result. Arguments that are not a table, including the nil default, are replaced by an
    // empty list, so the poster is always given a table.
    made = use<ApmEvent>().new_poster(event_name, stats_func.callback(), args.is_table() ? args : list());
  });
  return made;
}

void Dorix::register_module(std::string_view name, std::unique_ptr<ApmModule> module) {
  // The lambda captures the pointer by reference and moves from it only when the body runs.
  // Ownership therefore passes on at that moment, and the parameter is not to be used afterwards.
  use<Apm>().guard([&] { use<Apm>().register_module(name, std::move(module)); });
}

void Dorix::set_cjson_lib_path(const Value& name) {
  use<Apm>().guard([&] { use<JsonUtils>().set_cjson_lib_path(name); });
}

void Dorix::register_abnormal_metrics_cb(const Value& settings, const Value& callback) {
  use<Apm>().guard([&] { use<AbnormalMetricsCallback>().register_abnormal_metrics_cb(settings, callback); });
}

void Dorix::collect_mem_profiling(const Value& memory) {
  use<Apm>().guard([&] { use<MemProfiling>().collect_mem_profiling(memory); });
}

void Dorix::register_flamegraph_fns(const Value& flamegraph_fn, const Value& remove_file_fn) {
  use<Apm>().guard([&] { use<Flamegraph>().register_flamegraph_fns(flamegraph_fn, remove_file_fn); });
}

// The tests run in order and the first failure logs its warning and ends the check, so one bad
// call gives one warning even when several arguments are wrong.
bool Dorix::passes_common_checks(const Value& cost_ms, const Value& msg, const Value& custom_labels,
                                 const Value& custom_stats) {
  Log& log = use<Log>();
  // The cost is mandatory: nil is refused, as is -1, while 0 passes. The type test comes first, so
  // the fallback in number_or is never what decides.
  if (!cost_ms.is_number() || cost_ms.number_or(0) < 0) {
    log.warn(kTag, "illegal cost_ms:", to_text(cost_ms));
    return false;
  }
  // The message is optional, so nil passes; any other value has to be text.
  if (!msg.is_nil() && !msg.is_text()) {
    log.warn(kTag, "illegal msg.type:", apm_type_name(msg));
    return false;
  }
  // Labels may be nil, a map or an empty table. The empty table has its own clause because it has
  // no keys to show that it is a map; a table with entries that is_map refuses is turned away.
  if (!custom_labels.is_nil() && !custom_labels.is_map() &&
      !(custom_labels.is_table() && custom_labels.empty())) {
    log.warn(kTag, "illegal custom_labels.type:", apm_type_name(custom_labels));
    return false;
  }
  if (!custom_stats.is_nil() && !custom_stats.is_map() &&
      !(custom_stats.is_table() && custom_stats.empty())) {
    log.warn(kTag, "illegal custom_stats.type:", apm_type_name(custom_stats));
    return false;
  }
  return true;
}

// Merges the caller's extras into the event's own tables. The labels are written to despite the
// const reference, so callers must pass a table made for this one event, as both do.
void Dorix::post_ready_made(std::string_view event_name, const Value& labels, const Value& cost_ms,
                            const Value& msg, const Value& custom_labels, const Value& custom_stats) {
  ApmUtils& utils = use<ApmUtils>();
  if (custom_labels.is_table()) utils.merge_table(labels, custom_labels, true);
  // The cost becomes an ordinary stat. With a cost_ms of 120 and custom stats of {retries: 2}, the
  // posted stats hold both, and ApmEvent then renames them to ev_cost_ms and ev_retries.
  const Value stats = map({{"cost_ms", cost_ms}});
  if (custom_stats.is_table()) utils.merge_table(stats, custom_stats, true);
  // The trace id is left nil for ready-made events. post() opens a guard of its own within the one
  // the record members already hold, and it may still drop the event through its switch or rate
  // limit.
  use<ApmEvent>().post(event_name, labels, {}, msg, stats);
}

void Dorix::record_login_event(const Value& typ, const Value& ret, const Value& cost_ms, const Value& msg,
                               const Value& custom_labels, const Value& custom_stats) {
  use<Apm>().guard([&] {
    Log& log = use<Log>();
    // Both names are mandatory here, so nil, a table and "" are refused, while a number such as 0
    // passes. The names are tested before the shared checks, and nothing is posted after the first
    // refusal.
    if (is_illegal_name(typ)) return log.warn(kTag, "illegal typ:", to_text(typ));
    if (is_illegal_name(ret)) return log.warn(kTag, "illegal ret:", to_text(ret));
    if (!passes_common_checks(cost_ms, msg, custom_labels, custom_stats)) return;
    post_ready_made("game_login", map({{"type", typ}, {"ret", ret}}), cost_ms, msg, custom_labels,
                    custom_stats);
  });
}

void Dorix::record_loading_scene_event(const Value& from_scene, const Value& to_scene, const Value& cost_ms,
                                       const Value& msg, const Value& custom_labels,
                                       const Value& custom_stats) {
  use<Apm>().guard([&] {
    Log& log = use<Log>();
    // Unlike the login names, either scene may be nil, for instance when there is no previous
    // scene. A scene that is given must still be neither a table nor "".
    if (!from_scene.is_nil() && is_illegal_name(from_scene)) {
      return log.warn(kTag, "illegal from_scene:", to_text(from_scene));
    }
    if (!to_scene.is_nil() && is_illegal_name(to_scene)) {
      return log.warn(kTag, "illegal to_scene:", to_text(to_scene));
    }
    if (!passes_common_checks(cost_ms, msg, custom_labels, custom_stats)) return;
    post_ready_made("loading_scene", map({{"from_scene", from_scene}, {"to_scene", to_scene}}), cost_ms, msg,
                    custom_labels, custom_stats);
  });
}

// Members that take only Value parameters are exported directly, since they open their own guard.
// Those that need a std::string go through guarded(), because converting the argument can fail
// before the member's own guard is reached. Choose between the two by the same rule when adding an
// export.
void Dorix::describe(Exports& exports) {
  exports.function("set_namespace", &Dorix::set_namespace);
  exports.function("set_quality_level", &Dorix::set_quality_level);
  exports.function("set_device_level", &Dorix::set_device_level);
  exports.function("set_game_version", &Dorix::set_game_version);
  exports.function("set_login_func", &Dorix::set_login_func);
  exports.function("set_logout_func", &Dorix::set_logout_func);
  exports.function("set_static_label", &Dorix::set_static_label);
  // Whatever follows the function on the bridge is gathered into one list, so the member gets a
  // table here even when nothing follows, where a native caller leaving args out passes nil.
  exports.function("add_dynamic_label", [this](const Value& key, const Value& func, Args args) {
    add_dynamic_label(key, func, list_of(args));
  });
  exports.function("del_dynamic_label", &Dorix::del_dynamic_label);
  exports.function("set_scene_func", &Dorix::set_scene_func);
  exports.function("set_position_func", &Dorix::set_position_func);
  exports.function("count_platform_api_call", &Dorix::count_platform_api_call);
  exports.function("count_game_rpc_call", &Dorix::count_game_rpc_call);
  // Objects with methods do not cross the bridge: a made one answers "".
  exports.function("new_custom_stats",
                   guarded(sdk(), [this](const std::string& name, const Value& name_space) {
                     // Only success or failure reaches the caller: "" when an object was made and
                     // nil when none was.
                     return new_custom_stats(name, name_space) ? Value("") : Value();
                   }));
  exports.function("engine_stats_update_delta_time", &Dorix::engine_stats_update_delta_time);
  exports.function("set_engine", &Dorix::set_engine);
  exports.function("event_post",
                   guarded(sdk(), [this](const std::string& name, const Value& labels, const Value& trace_id,
                                         const Value& msg, const Value& stats) {
                     event_post(name, labels, trace_id, msg, stats);
                   }));
  exports.function("new_event_poster",
                   guarded(sdk(), [this](const std::string& name, const Value& stats_func, Args args) {
                     return new_event_poster(name, stats_func, list_of(args)) ? Value("") : Value();
                   }));
  exports.function("register_module", guarded(sdk(), [this](const std::string& name, const Value& module) {
                     // Calls Apm directly with the bridge's Value, because the native member takes
                     // a unique_ptr, which a bridge caller cannot supply. The guard comes from the
                     // wrapper instead.
                     use<Apm>().register_module(name, module);
                   }));
  exports.function("set_cjson_lib_path", &Dorix::set_cjson_lib_path);
  exports.function("register_abnormal_metrics_cb", &Dorix::register_abnormal_metrics_cb);
  exports.function("collect_mem_profiling", &Dorix::collect_mem_profiling);
  exports.function("register_flamegraph_fns", &Dorix::register_flamegraph_fns);
  exports.function("record_login_event", &Dorix::record_login_event);
  exports.function("record_loading_scene_event", &Dorix::record_loading_scene_event);
}

}  // namespace vuvodez
