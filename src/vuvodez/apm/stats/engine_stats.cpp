/*
 * Frame times are fed in once per frame and build up in counters, an aggregate and a variance
 * until the next collection. At init one engine source is chosen, and a stats module is created
 * whose calculation function is get_engine_stats. That function joins the source's figures with
 * the frame figures and then clears the accumulators. load must run before the first frame, and an
 * engine or data function must be registered before init to influence the choice.
 */
#include "vuvodez/apm/stats/engine_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/metrics.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_eng_stats";
constexpr std::string_view kMivo2dTag = "apm_eng_mivo2d";
// The window array in the header and the shift in calc_jank are written for three frames, so this
// number cannot change alone.
constexpr size_t kWindow = 3;
// Longer engine types are cut when they are registered: "myengine" prefixes its fields with
// "myengi_".
constexpr size_t kMaxTypeBytes = 6;

// Pairs the reported name with the key under which the engine gives the figure; keys that no table
// lists are not reported.
struct Field {
  std::string_view ours;
  std::string_view theirs;
};

constexpr Field kMivo2dFields[] = {
    {"fps", "fps"},
    {"draw_call", "draw_call"},
    {"tri_count", "tri_count"},
    {"mv2d_node_a_count", "node_a_count"},
    {"mv2d_node_count", "node_count"},
    {"mv2d_node_3d_a_count", "node_3d_a_count"},
    {"mv2d_node_3d_count", "node_3d_count"},
    {"mv2d_ptc_layer_count", "ptc_layer_count"},
    {"mv2d_ptc_particle_count", "ptc_particle_count"},
    {"mv2d_ptc3d_layer_count", "ptc3d_layer_count"},
    {"mv2d_ptc3d_par_layer_count", "ptc3d_par_layer_count"},
    {"mv2d_ptc3d_particle_count", "ptc3d_particle_count"},
    {"mv2d_tex_mem", "tex_memory_size"},
    {"mv2d_rt_mem", "rt_memory_size"},
    {"mv2d_vb_mem", "vb_memory_size"},
    {"mv2d_ib_mem", "ib_memory_size"},
    {"mv2d_available_vram", "available_vram_size"},
};

constexpr Field kUnityFields[] = {
    {"fps", "fps"},
    {"draw_call", "drawCalls"},
    {"tri_count", "triangles"},
    {"unity_vertices", "vertices"},
    {"unity_batches", "batches"},
    {"unity_setpasscalls", "setPassCalls"},
    {"unity_rendertime", "renderTime"},
    {"unity_timecpu", "timeCPU"},
    {"unity_usedmem", "usedMems"},
};

// Names reported alike for every engine; the other fields of a registered engine get its type as
// prefix.
constexpr std::string_view kUnprefixed[] = {"fps", "draw_call", "tri_count"};

template <size_t N>
Value mapped(const Value& source, const Field (&fields)[N]) {
  const Value record = map();
  for (const Field& field : fields) record.set(field.ours, source[field.theirs]);
  return record;
}

}  // namespace

// --- Sources ---

void EngineStatsUnity::set_gen_engine_data_func(const Value& func) {
  if (!func.is_callback()) return;
  data_func_ = func.callback();
  // EngineStats::init reads this flag to choose the Unity source, so a first call after init does
  // not switch it on. A later function still replaces the earlier one.
  use<ApmGlobal>().set_is_old_unity_project(true);
}

Value EngineStatsUnity::get_engine_stats() {
  const Value record = use<ApmUtils>().exec(data_func_)[0];
  if (!record.is_table()) return {};
  return mapped(record, kUnityFields);
}

void EngineStatsUnity::describe(Exports& exports) {
  exports.function("set_gen_engine_data_func", &EngineStatsUnity::set_gen_engine_data_func);
  exports.function("get_engine_stats", &EngineStatsUnity::get_engine_stats);
}

bool EngineStatsMivo2d::is_present(const Host& host) { return host.has(host_names::kEngineDebugInfo); }

Value EngineStatsMivo2d::get_engine_stats() {
  const Value info = host().call(host_names::kEngineDebugInfo).first();
  if (!info.is_table()) {
    use<Log>().error(kMivo2dTag, "mv2d profiler returns nil.");
    return {};
  }
  const Value record = mapped(info, kMivo2dFields);
  // Memory comes from a separate host function that may be absent; the field is then left out.
  if (host().has(host_names::kEngineUsedMemory)) {
    record.set("mv2d_app_mem", host().call(host_names::kEngineUsedMemory).first());
  }
  return record;
}

void EngineStatsMivo2d::describe(Exports& exports) {
  exports.function("get_engine_stats", &EngineStatsMivo2d::get_engine_stats);
}

// --- Frames ---

void EngineStats::load() {
  global_ = &use<ApmGlobal>();
  labeler_ = &use<Labeler>();
  Metrics& metrics = use<Metrics>();
  // Any of these may come back null, which is why later uses test the pointer or a count derived
  // from it.
  delta_time_ = metrics.new_aggregate("delta_time");
  jank_count_ = metrics.new_counter("jank_count");
  big_jank_count_ = metrics.new_counter("big_jank_count");
  jank_time_ = metrics.new_counter("jank_time");
}

void EngineStats::update(const Value& dt) {
  if (!global_->is_dorix_sdk_initialized() || !dt.is_number()) return;
  const double seconds = dt.number_or(0);
  // A frame time beyond every double is no frame: in the carried window sum it would stay NaN for good.
  if (!(seconds > 0) || !std::isfinite(seconds * 1000)) return;
  // Seconds become milliseconds for the jank rule and a rate for the variance: 0.016 gives 16 ms
  // and 62.5 frames per second.
  calc_jank(seconds * 1000);
  fps_variance_.update(1 / seconds);
}

// A jank must exceed both the fixed threshold of about 83.3 ms and twice the average of the three
// frames before it. After three frames of 16 ms, one of 100 ms is a jank but not a big one, which
// needs more than 125 ms. The window is then 16, 16, 100 with average 44, so a next frame of 85 ms
// is none, being below 88.
std::optional<bool> EngineStats::calc_jank(double ms) {
  if (!labeler_->is_login()) return std::nullopt;
  if (delta_time_) delta_time_->update(ms);
  // The first three frames only fill the window and are never janks, however long they take. The
  // window is not cleared by a collection, so this happens once.
  if (window_size_ < kWindow) {
    window_[window_size_++] = ms;
    window_sum_ += ms;
    window_avg_ = window_sum_ / static_cast<double>(window_size_);
    return false;
  }
  const bool is_jank = ms > JANK_THRESHOLD && ms > 2 * window_avg_;
  if (is_jank) {
    char line[96];
    std::snprintf(line, sizeof line, "jank detected, delta_time=%.2f, avg=%.2f", ms, window_avg_);
    use<Log>().debug(kTag, line);
    // A big jank is counted in both counters, and the jank time takes the whole frame, not just
    // the part above the threshold.
    if (ms > BIG_JANK_THRESHOLD && big_jank_count_) big_jank_count_->inc();
    if (jank_count_) jank_count_->inc();
    if (jank_time_) jank_time_->inc(ms);
  }
  // The oldest frame must leave the sum before the shift overwrites it. The average is updated
  // last, so a frame is never compared with itself.
  window_sum_ += ms - window_[0];
  window_[0] = window_[1];
  window_[1] = window_[2];
  window_[2] = ms;
  window_avg_ = window_sum_ / static_cast<double>(kWindow);
  return is_jank;
}

void EngineStats::set_engine(const Value& engine_type, const Value& engine_data_func) {
  if (!engine_type.is_text() || !is_metric_name_valid(engine_type.text()) ||
      !engine_data_func.is_callback()) {
    return;
  }
  // Type and function are read again at each collection, so a later registration takes effect if
  // init chose the registered source; it cannot change the source.
  engine_type_ = engine_type.text().substr(0, kMaxTypeBytes);
  engine_data_func_ = engine_data_func.callback();
}

void EngineStats::init() {
  // Set even when no engine is found, so an engine registered afterwards does not bring the module
  // to life.
  if (is_inited_) return;
  is_inited_ = true;
  Log& log = use<Log>();
  // The order is the priority: the host's 2D engine wins over a registered engine, and that one
  // over the older Unity function.
  if (EngineStatsMivo2d::is_present(host())) {
    source_ = Source::kMivo2d;
    use<Labeler>().set_static_label("engine_version",
                                    to_text(host().call(host_names::kEngineVersion).first()));
    log.debug(kTag, "engine stats collector is initialized with mivo2d.");
  } else if (!engine_type_.empty()) {
    source_ = Source::kRegistered;
    log.debug(kTag, "engine stats collector is initialized with ", engine_type_, ".");
  } else if (use<ApmGlobal>().is_old_unity_project()) {
    source_ = Source::kUnity;
    log.debug(kTag, "engine stats collector is initialized with unity.");
  } else {
    return log.debug(kTag, "engine stats collector is initialized with no engine.");
  }
  stats_ = use<StatsRegistry>().new_stats("engine_stats", namespace_eng_stats);
  if (stats_) stats_->set_calc_func([this] { return get_engine_stats(); });
}

// With type "myengi", "fps" stays "fps" and "mem" becomes "myengi_mem". A result that is no table
// gives an empty record.
Value EngineStats::registered_record() {
  const Value source = use<ApmUtils>().exec(engine_data_func_)[0];
  const Value record = map();
  if (!source.is_table()) return record;
  for (const auto& [key, value] : source.entries()) {
    const std::string name = to_text(key);
    const bool is_common =
        std::find(std::begin(kUnprefixed), std::end(kUnprefixed), name) != std::end(kUnprefixed);
    record.set(is_common ? name : concat(engine_type_, "_", name), value);
  }
  return record;
}

Value EngineStats::get_engine_stats() {
  // The source chosen at start-up, whatever changed since.
  Value record;
  switch (source_) {
    case Source::kMivo2d:
      record = use<EngineStatsMivo2d>().get_engine_stats();
      break;
    case Source::kUnity:
      record = use<EngineStatsUnity>().get_engine_stats();
      break;
    case Source::kRegistered:
      record = registered_record();
      break;
    case Source::kNone:
      break;
  }
  // Without an engine record the frame figures are still reported.
  if (!record.is_table()) record = map();
  // A missing aggregate counts as zero frames, so the block below may use the pointer untested.
  const double count = delta_time_ ? delta_time_->get_count().value_or(0) : 0;
  if (labeler_->is_login() && count >= 1) {
    const double sum = delta_time_->sum();
    record.set("max_frame_time", delta_time_->get_max().value_or(0));
    record.set("min_frame_time", delta_time_->get_min().value_or(0));
    // 120 frames that took 2000 ms together give 1000 * 120 / 2000 = 60 frames per second; 100 ms
    // of jank time among them is a stutter of 5 percent.
    record.set("avg_fps", sum == 0 ? 0 : 1000 * count / sum);
    record.set("var_fps", fps_variance_.get_var());
    record.set("jank_count", jank_count_ ? jank_count_->count() : 0);
    record.set("big_jank_count", big_jank_count_ ? big_jank_count_->count() : 0);
    record.set("stutter_percent", sum == 0 || !jank_time_ ? 0 : jank_time_->count() * 100 / sum);
  }
  // Cleared also when nothing was reported, so frames from one interval never count in the next. A
  // direct call through the export takes them from the next collection in the same way.
  if (delta_time_) delta_time_->clear();
  fps_variance_.clear();
  for (Counter* counter : {jank_count_.get(), big_jank_count_.get(), jank_time_.get()}) {
    if (counter) counter->clear();
  }
  return record;
}

void EngineStats::shutdown() {
  // The calculation function holds this object, so the module is destroyed here. The init flag
  // stays set, and a later init does nothing.
  if (stats_) stats_->destroy();
  stats_.reset();
}

void EngineStats::describe(Exports& exports) {
  exports.constant("JANK_THRESHOLD", JANK_THRESHOLD);
  exports.constant("BIG_JANK_THRESHOLD", BIG_JANK_THRESHOLD);
  exports.function("init", &EngineStats::init);
  exports.function("update", &EngineStats::update);
  exports.function("set_engine", &EngineStats::set_engine);
  exports.function("get_engine_stats", &EngineStats::get_engine_stats);
  exports.function("shutdown", &EngineStats::shutdown);
  // Not a mere query: the given time enters the window and the counters like a real frame.
  exports.function("calc_jank", [this](double ms) { return Value(calc_jank(ms)); });
}

}  // namespace vuvodez
