#pragma once
// Runs the benchmarks that the command line names and answers the program's
// exit status: 1 when a round ended with an error (SkipWithError), so that a
// benchmark that fails its own round fails CI instead of passing quietly.
// The display is the library's own (--benchmark_format is honoured).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

class BenchErrorWatch : public benchmark::BenchmarkReporter {
 public:
  BenchErrorWatch() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
  bool ReportContext(const Context &context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.error_occurred) ++errors_;
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }
  int errors() const { return errors_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
  int errors_ = 0;
};

// Initialize, run, Shutdown: the body of every benchmark program's main.
inline int benchRunAll(int &argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchErrorWatch watch;
  benchmark::RunSpecifiedBenchmarks(&watch);
  benchmark::Shutdown();
  if (watch.errors() > 0) {
    std::fprintf(stderr, "%d benchmark round(s) ended with an error\n", watch.errors());
    return 1;
  }
  return 0;
}
