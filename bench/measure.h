// The two ways in which the benchmarks time their work.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/heap.h"

namespace vuvodez::bench {

inline constexpr char kAllocations[] = "allocations";
// The program keeps the fastest repetition of a timed benchmark: the one that the machine disturbed least.
inline constexpr int kRepetitions = 3;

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
