// The ways in which the benchmarks time their work.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "bench/heap.h"
#include "vuvodez/core/time.h"

namespace vuvodez::bench {

inline constexpr char kAllocations[] = "allocations";
// Repetitions of every timed benchmark, run interleaved in random order with the others; the program takes
// the median of each, so that machine noise falls on a figure and its yardstick alike.
inline constexpr int kRepetitions = 9;

// Times the work and counts what it allocates, after one run that may warm things up.
template <class Work>
void measure(benchmark::State& state, Work work) {
  work();
  const int64_t before = allocation_count();
  for (auto _ : state) work();
  const auto count = static_cast<double>(allocation_count() - before);
  state.counters[kAllocations] = benchmark::Counter(count, benchmark::Counter::kAvgIterations);
}

inline constexpr char kYardstick[] = "yardstick";

// The yardstick of the rows that a game pays every frame: a call of the function, which does nothing. Like
// the work beside it, it reaches what it uses by reference.
inline auto empty_call_of(std::function<void()>& function) {
  return [&function] {
    benchmark::DoNotOptimize(function);
    function();
  };
}

// Times turns of `turn` calls with `time_turn`, which gives the Seconds that count for one turn, and as many
// calls of the yardstick after each, so that both meet the same machine: on a loaded machine the load
// changes from one second to the next, and two benchmarks that run seconds apart see different machines.
// The benchmark's time is the work's, per call; the counter kYardstick holds the yardstick's seconds per
// call, and kAllocations what a turn allocates per call. Register it with UseManualTime.
template <class TimeTurn, class Yardstick>
void measure_turns(benchmark::State& state, int64_t turn, TimeTurn time_turn, Yardstick yardstick) {
  using Clock = std::chrono::steady_clock;
  int64_t allocations = 0;
  std::chrono::duration<double> yardstick_time{0};
  while (state.KeepRunningBatch(turn)) {
    const int64_t before = allocation_count();
    const std::chrono::duration<double> spent = time_turn();
    allocations += allocation_count() - before;
    const auto start = Clock::now();
    for (int64_t i = 0; i < turn; ++i) yardstick();
    yardstick_time += Clock::now() - start;
    state.SetIterationTime(spent.count());
  }
  const auto calls = static_cast<double>(state.iterations());
  state.counters[kYardstick] = yardstick_time.count() / calls;
  state.counters[kAllocations] = static_cast<double>(allocations) / calls;
}

// The time of `turn` calls of the work: a work that gives Seconds times itself, any other is timed whole.
template <class Work>
Seconds time_of_turn(int64_t turn, Work& work) {
  using Clock = std::chrono::steady_clock;
  Seconds time{0};
  if constexpr (std::is_same_v<decltype(work()), Seconds>) {
    for (int64_t i = 0; i < turn; ++i) time += work();
  } else {
    const auto start = Clock::now();
    for (int64_t i = 0; i < turn; ++i) work();
    time = Clock::now() - start;
  }
  return time;
}

// Times the work and its yardstick in turns of `turn` calls each (see measure_turns).
template <class Work, class Yardstick>
void measure_pair(benchmark::State& state, int64_t turn, Work work, Yardstick yardstick) {
  work();
  yardstick();
  measure_turns(
      state, turn, [&] { return time_of_turn(turn, work); }, yardstick);
}

// For work that times itself, and gives the Seconds that count. Register it with UseManualTime.
template <class Work>
void measure_own_time(benchmark::State& state, Work work) {
  for (auto _ : state) state.SetIterationTime(work().count());
}

// Runs `first` and `second` in alternating turns of `first_turn` and `second_turn` calls, either going first
// as often as the other, after a turn of each that warms them up, and gives the time of `first` over that of
// `second`: the machine's changes of speed, which last longer than a turn, fall on both alike.
template <class First, class Second>
double paired_ratio(benchmark::State& state, First& first, int first_turn, Second& second, int second_turn) {
  time_of_turn(first_turn, first);
  time_of_turn(second_turn, second);
  Seconds first_time{0}, second_time{0};
  bool first_leads = true;
  for (auto _ : state) {
    if (first_leads) first_time += time_of_turn(first_turn, first);
    second_time += time_of_turn(second_turn, second);
    if (!first_leads) first_time += time_of_turn(first_turn, first);
    first_leads = !first_leads;
  }
  return first_time / second_time;
}

}  // namespace vuvodez::bench
