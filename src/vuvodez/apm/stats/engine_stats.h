// How smoothly the game renders: frame times, janks by a three-frame rule and the variance of the frame rate,
// reported each collection with the figures of one engine source: the 2D engine when the host has it, the
// game's registered engine, or an older Unity integration's data function.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Aggregate;
class ApmGlobal;
class Counter;
class Labeler;
class Stats;

// Two and three frames of film at 24 frames per second, in ms.
inline constexpr double JANK_THRESHOLD = 1000.0 / 24 * 2;
inline constexpr double BIG_JANK_THRESHOLD = 1000.0 / 24 * 3;

// The Unity variant's data function, which an older integration hands in directly.
class EngineStatsUnity final : public Module {
 public:
  using Module::Module;

  void set_gen_engine_data_func(const Value& func);
  // Nil without a function or a record.
  Value get_engine_stats();

  void describe(Exports& exports) override;

 private:
  Callback data_func_;
};

// The 2D engine's figures, read from the engine object of the host.
class EngineStatsMivo2d final : public Module {
 public:
  using Module::Module;

  static bool is_present(const Host& host);
  // Nil when the engine gives no debug information.
  Value get_engine_stats();

  void describe(Exports& exports) override;
};

class EngineStats final : public Module {
 public:
  using Module::Module;

  // Creates the interval accumulators, which count toward the series cap.
  void load() override;
  // Chooses the source and creates the stats module when there is one; runs once.
  void init();
  // Once per frame, with its delta time in seconds. Constant time, no allocation.
  void update(const Value& dt);
  // A type that breaks the metric-name rule, or no function, is ignored.
  void set_engine(const Value& engine_type, const Value& engine_data_func);
  // Whether a frame of `ms` is a jank; nothing while no role is in the game.
  std::optional<bool> calc_jank(double ms);
  // The engine record; clears the interval.
  Value get_engine_stats();
  void shutdown();

  void describe(Exports& exports) override;

 private:
  enum class Source { kNone, kMivo2d, kRegistered, kUnity };

  Value registered_record();

  // Held from `load`, so that a frame looks nothing up.
  ApmGlobal* global_ = nullptr;
  Labeler* labeler_ = nullptr;
  bool is_inited_ = false;
  Source source_ = Source::kNone;
  std::string engine_type_;
  Callback engine_data_func_;
  std::shared_ptr<Stats> stats_;
  std::shared_ptr<Aggregate> delta_time_;
  std::shared_ptr<Counter> jank_count_;
  std::shared_ptr<Counter> big_jank_count_;
  std::shared_ptr<Counter> jank_time_;
  Variance fps_variance_;
  std::array<double, 3> window_{};
  size_t window_size_ = 0;
  double window_sum_ = 0;
  double window_avg_ = 0;
};

}  // namespace vuvodez
