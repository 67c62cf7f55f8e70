#pragma once
// CI's smoke run of the benchmarks (ctest label "bench", BENCH_SMOKE set):
// every case runs once at a small size, so that a benchmark that no longer
// builds, crashes or hangs fails CI instead of rotting. Figures from a smoke
// run mean nothing.
// The full-size check (BENCH_ONCE set, ctest -C FullSize, docs/BUILDING.md)
// runs every case once at its full size, so that a case that no longer
// finishes there, or errs, is found without a whole run of its repetitions.
#include <cstdlib>

inline bool benchSmoke() {
  static const bool on = std::getenv("BENCH_SMOKE") != nullptr;
  return on;
}

inline bool benchOnce() {
  static const bool on = std::getenv("BENCH_ONCE") != nullptr;
  return on;
}

// n iterations in a real run, one in the smoke run and the full-size check.
inline int benchIterations(int n) { return benchSmoke() || benchOnce() ? 1 : n; }

// A size for a real run, and the small one the smoke run uses instead.
inline int benchSize(int full, int smoke) { return benchSmoke() ? smoke : full; }
