// Cold start to the tab frame shown, offscreen and without the launch hold:
// from the application object's creation to the window with the five tabs
// visible and the hub appeared.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "BenchRun.h"
#include "AppDelegate.h"
#include "Preferences.h"

static void BM_ColdStartToTabFrame(benchmark::State &state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  Preferences::setDataDirectory(data.path());
  int argc = 1;
  char name[] = "cold_start_bench";
  char *argv[] = {name, nullptr};
  for (auto _ : state) {
    auto app = std::make_unique<QApplication>(argc, argv);
    auto delegate = std::make_unique<AppDelegate>();
    delegate->setLaunchHold([] {});
    delegate->applicationDidFinishLaunchingWithOptions({});
    QCoreApplication::processEvents();
    if (!delegate->window() || !delegate->window()->isVisible()) state.SkipWithError("tab frame not shown");
    state.PauseTiming();
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdStartToTabFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv) { return benchRunAll(argc, argv); }
