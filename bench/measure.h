// The two ways in which the benchmarks time their work.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/heap.h"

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

// For work that times itself, and gives the Seconds that count. Register it with UseManualTime.
template <class Work>
void measure_own_time(benchmark::State& state, Work work) {
  for (auto _ : state) state.SetIterationTime(work().count());
}

}  // namespace vuvodez::bench
