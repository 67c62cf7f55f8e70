#pragma once
// CI's smoke run of the benchmarks (ctest label "bench", BENCH_SMOKE set):
// every case runs once at a small size, so that a benchmark that no longer
// builds, crashes or hangs fails CI instead of rotting. Figures from a smoke
// run mean nothing.
#include <cstdlib>

inline bool benchSmoke() {
  static const bool on = std::getenv("BENCH_SMOKE") != nullptr;
  return on;
}

// n iterations in a real run, one in the smoke run.
inline int benchIterations(int n) { return benchSmoke() ? 1 : n; }

// A size for a real run, and the small one the smoke run uses instead.
inline int benchSize(int full, int smoke) { return benchSmoke() ? smoke : full; }
