#pragma once
// How much a benchmark does. The test run sets TAVIK_BENCH_ONCE
// (bench/run_once.py) to see that every benchmark still runs to its end, not
// to measure: then one with a fixed count runs once, and one that floods the
// program sends a smaller flood, still larger than what the program keeps.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tavik::bench {

inline bool RunningOnce() {
  static const bool once = std::getenv("TAVIK_BENCH_ONCE") != nullptr;
  return once;
}

// The count, or 1 when running once.
inline benchmark::IterationCount Runs(benchmark::IterationCount count) { return RunningOnce() ? 1 : count; }

// full, or small when running once.
inline int Amount(int full, int small) { return RunningOnce() ? small : full; }

}  // namespace tavik::bench
