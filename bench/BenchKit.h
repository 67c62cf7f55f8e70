#pragma once
// What the benchmarks of screens share: their program, a scripted HTTP host
// on a free port, scrolling a table a screen at a time, waiting for the event
// loop, photo-like pictures and the peak memory figure. Header only, like
// BenchSmoke.h.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "BenchSmoke.h"
#include "TableView.h"

// The program: a QApplication (offscreen unless a platform is named), then
// `ready` (data folders and the like), the benchmarks, then `done` (what must
// go while the application still stands).
inline int benchMain(int argc, char **argv, const std::function<void()> &ready = {},
                     const std::function<void()> &done = {}) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (ready) ready();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (done) done();
  return 0;
}

// A scripted host on a free 127.0.0.1 port, served from its own thread. A
// host adds its routes to server_, then calls listen(); its destructor calls
// stop() before its own members (the routes' replies) go.
class BenchHttpHost {
 public:
  BenchHttpHost() = default;
  BenchHttpHost(const BenchHttpHost &) = delete;
  BenchHttpHost &operator=(const BenchHttpHost &) = delete;
  ~BenchHttpHost() { stop(); }
  int port() const { return port_; }

 protected:
  void listen() {
    // As the stand-in: a reply's body does not wait for the acknowledgement of its headers.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  httplib::Server server_;

 private:
  std::thread thread_;
  int port_ = 0;
};

// Turns the event loop until `done` or `ms` milliseconds have passed.
inline void benchSpin(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Each iteration shows the next screen of the table (wrapping to the top)
// and lets the table fill it; "cells" counts the cell widgets it made.
inline void benchScrollScreens(benchmark::State &state, ui::TableView *table) {
  int y = 0;
  const int screen = table->viewport()->height();
  for (auto _ : state) {
    y += screen;
    if (y + screen > table->contentHeight()) y = 0;
    table->setContentOffset(QPoint(0, y));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
  state.counters["cells"] = table->cellWidgetCount();
}

// Each iteration moves one screen down in finger-sized steps, wrapping at
// the end; "cells" counts the cell widgets the table made.
inline void benchScrollInSteps(benchmark::State &state, ui::TableView *table) {
  const int screen = table->viewport()->height();
  const int max = std::max(1, int(table->contentHeight()) - screen);
  int y = 0;
  for (auto _ : state) {
    for (int step = 0; step < screen; step += 40) {
      y = (y + 40) % max;
      table->setContentOffset(QPoint(0, y));
    }
    benchmark::DoNotOptimize(table->indexPathsForVisibleRows().size());
  }
  state.counters["cells"] = table->cellWidgetCount();
}

// A photo-like picture of a camera's size (a tenth of each side in the smoke
// run): smooth gradients with grain, so that scaling and encoding do the work
// a real photo asks of them.
inline QImage benchPhoto(int seed, int width, int height) {
  QImage img(benchSize(width, width / 10), benchSize(height, height / 10), QImage::Format_RGB32);
  quint32 state = 2463534242u + quint32(seed) * 7919u;
  for (int y = 0; y < img.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = int(state & 15) - 8;
      line[x] = qRgb(qBound(0, (x * 255 / width + seed * 25) % 256 + grain, 255),
                     qBound(0, y * 255 / height + grain, 255), qBound(0, ((x + y) / 28 + seed * 40) % 256 + grain, 255));
    }
  }
  return img;
}

// Peak resident memory of the process in megabytes (VmHWM).
inline double benchPeakMegabytes() {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double mb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) mb = std::atof(line + 6) / 1024.0;
  std::fclose(f);
  return mb;
}
