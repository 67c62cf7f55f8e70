// A benchmark whose round ends with an error: its program must exit non-zero,
// which is what makes CI's benchmark runs fail when a real one errs.
#include "../BenchRun.h"

static void BM_RoundThatErrs(benchmark::State &state) {
  for (auto _ : state) state.SkipWithError("the round could not run");
}
BENCHMARK(BM_RoundThatErrs)->Iterations(1);

int main(int argc, char **argv) { return benchRunAll(argc, argv); }
