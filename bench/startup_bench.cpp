// Start-up of the real program: from exec to the first frame of the tab frame
// painted, with the launch hold (one second by design) taken out and shown
// as its own counter; "exec_to_first_window_ms" is exec to the launch
// picture on the screen, which comes before the hold (goal 250 ms). A fresh data folder is the first start on a phone; a
// folder left by an earlier start is every later one. Our part must stay
// under 300 ms. The app's own phase times (since main()) come as counters;
// "before_main" is what loading the program costs before main() runs.
// Runs under the display it is given (QT_QPA_PLATFORM, DISPLAY), offscreen
// when there is none; no stand-in hosts are needed. STARTUP_BENCH_BINARY
// names another build of the program, so that two builds can be measured
// alternately in one run; the _min, _median and _max counters show the spread.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include "BuiltProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct Run {
  bool ok = false;
  double wallMs = 0;
  std::map<std::string, double> fields;  // frame_ms, hold_ms and the phases
};

// Starts the app on home, waits for its start-up line, stops it.
Run startOnce(const QString &home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.insert("APP_REPORT_STARTUP", "1");
  if (!env.contains("DISPLAY") && !env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::SeparateChannels);
  app.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  const QString binary = qEnvironmentVariable("STARTUP_BENCH_BINARY", builtProgram(APP_BINARY));
  app.start(binary, {});
  Run run;
  QByteArray line;
  while (app.waitForReadyRead(20000)) {
    line += app.readAllStandardOutput();
    if (line.contains("startup ") && line.endsWith('\n')) break;
  }
  run.wallMs = double(clock.nsecsElapsed()) / 1e6;
  app.kill();
  app.waitForFinished(5000);
  const qsizetype at = line.indexOf("startup ");
  if (at < 0) return run;
  for (const QByteArray &pair : line.mid(at + 8).trimmed().split(' ')) {
    const qsizetype eq = pair.indexOf('=');
    if (eq > 0) run.fields[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
  }
  run.ok = run.fields.count("hold_ms") > 0;
  return run;
}

void report(benchmark::State &state, const std::map<std::string, double> &sums, double n) {
  for (const auto &[name, sum] : sums) state.counters[name] = sum / n;
}

void reportSpread(benchmark::State &state, const std::string &name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  state.counters[name + "_min"] = values.front();
  state.counters[name + "_median"] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  state.counters[name + "_max"] = values.back();
}

void BM_StartToFirstFrame(benchmark::State &state) {
  const bool fresh = state.range(0) == 1;
  QTemporaryDir kept;
  if (!fresh) startOnce(kept.path());  // leaves the data folder of a first start
  std::map<std::string, double> sums;
  std::vector<double> firstWindow, beforeMainAll;
  double n = 0;
  for (auto _ : state) {
    QTemporaryDir freshHome;
    const Run run = startOnce(fresh ? freshHome.path() : kept.path());
    if (!run.ok) {
      state.SkipWithError("the app printed no start-up line");
      break;
    }
    const double hold = run.fields.at("hold_ms");
    const double own = run.wallMs - hold;
    state.SetIterationTime(own / 1000.0);
    sums["hold_ms"] += hold;
    const double beforeMain = run.wallMs - run.fields.at("frame_ms") - hold;
    sums["before_main_ms"] += beforeMain;
    beforeMainAll.push_back(beforeMain);
    // exec to the launch picture on the screen (before the hold): what a member waits to see anything.
    if (run.fields.count("launch_ms")) {
      sums["exec_to_first_window_ms"] += beforeMain + run.fields.at("launch_ms");
      firstWindow.push_back(beforeMain + run.fields.at("launch_ms"));
    }
    sums["exec_to_tab_frame_ms"] += own;
    for (const auto &[name, ms] : run.fields)
      if (name != "hold_ms" && name != "frame_ms" && name != "launch_ms") sums[name] += ms;
    ++n;
  }
  if (n > 0) report(state, sums, n);
  reportSpread(state, "exec_to_first_window_ms", firstWindow);
  reportSpread(state, "before_main_ms", beforeMainAll);
  state.SetLabel(fresh ? "fresh data folder" : "second start");
}

}  // namespace

BENCHMARK(BM_StartToFirstFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(6));

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false}); }
