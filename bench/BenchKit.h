#pragma once
// What the benchmarks share: their program, a scripted HTTP host on a free
// port, scrolling a table a screen at a time, waiting for the event loop
// asleep, photo-like pictures and the peak memory figure. Header only, like
// BenchSmoke.h.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchRun.h"
#include "BenchSmoke.h"
#include "MallocArenas.h"
#include "Preferences.h"
#include "TableView.h"

// How a benchmark program starts (benchMain). The fields a program does not
// name keep the common start: a QApplication, offscreen unless a platform is
// named.
struct BenchStart {
  bool widgets = true;        // false: a QCoreApplication (no screens)
  bool dataFolder = false;    // a fresh preferences folder for the run
  bool appAllocator = false;  // the allocator limited as the app limits it, so memory figures are the app's
  std::function<void()> ready = {};  // after the application, before the benchmarks (data, hosts)
  std::function<void()> done = {};   // after them, while the application still stands
};

// The program: the application, then `ready`, the benchmarks, then `done`.
inline int benchMain(int argc, char **argv, const BenchStart &start) {
  if (start.appAllocator) MallocArenas::limit();
  std::unique_ptr<QCoreApplication> app;
  if (start.widgets) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  std::optional<QTemporaryDir> data;
  if (start.dataFolder) Preferences::setDataDirectory(data.emplace().path());
  if (start.ready) start.ready();
  const int status = benchRunAll(argc, argv);
  if (start.done) start.done();
  return status;
}
inline int benchMain(int argc, char **argv, const std::function<void()> &ready = {},
                     const std::function<void()> &done = {}) {
  return benchMain(argc, argv, BenchStart{.ready = ready, .done = done});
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

// Turns the event loop until `done` or `ms` milliseconds have passed, asleep
// between events: a loop that polls would keep one of the two measured cores
// from the app's own threads (decoding, storing). A 1 ms timer wakes it to
// look at done(), which other threads may set.
inline void benchTurnEvents(const std::function<bool()> &done, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer look;
  look.setTimerType(Qt::PreciseTimer);
  look.start(1);
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
// The same; true when done came.
[[nodiscard]] inline bool benchSpin(const std::function<bool()> &done, int ms) {
  benchTurnEvents(done, ms);
  return done();
}
// Ends the program with status 1 after saying what it waited for in vain:
// a figure taken without it would be a wrong figure, not a slow one.
[[noreturn]] inline void benchGaveUp(const char *what) {
  std::fprintf(stderr, "gave up waiting for %s\n", what);
  std::fflush(nullptr);
  std::_Exit(1);
}
// A wait the program cannot go on without (benchGaveUp when it does not come).
inline void benchAwait(const std::function<bool()> &done, int ms, const char *what) {
  if (!benchSpin(done, ms)) benchGaveUp(what);
}
// Lets the event loop run for `ms` milliseconds, asleep between events.
inline void benchSettle(int ms) {
  benchTurnEvents([] { return false; }, ms);
}

// The part of a screen's opening that is transport: the mean milliseconds
// of `times` bare requests of the same reply through the app's own client
// (the loopback host included). `send` starts one and calls its argument
// when the reply is in.
inline double benchTransportMs(const std::function<void(const std::function<void()> &)> &send, int times = 5) {
  double total = 0;
  for (int i = 0; i < times; ++i) {
    QElapsedTimer t;
    t.start();
    bool done = false;
    send([&done] { done = true; });
    benchAwait([&done] { return done; }, 5000, "a bare request's reply");
    total += double(t.nsecsElapsed()) / 1e6;
  }
  return total / times;
}

// Reports a screen benchmark's own part apart from transport: "transport_ms"
// as measured, "app_ms" the mean of the timed openings (`timedNs` in all)
// less it; the app's part is what must fit a frame.
inline void benchReportAppPart(benchmark::State &state, qint64 timedNs, double transportMs) {
  state.counters["transport_ms"] = transportMs;
  state.counters["app_ms"] =
      std::max(0.0, double(timedNs) / 1e6 / double(std::max<benchmark::IterationCount>(1, state.iterations())) - transportMs);
}

// How benchScroll moves through a list. Each iteration moves one screen down
// (wrapping to the top at the end of `span`), at once or in `step`-pixel
// moves as a finger drags; `frame` is timed work after each screen (a paint,
// a turn of the event loop), `between` untimed work (what the event loop
// does between two frames, replies landing).
struct BenchScroll {
  int step = 0;  // 0: the whole screen at once
  int span = 0;  // 0: the whole content
  std::function<void()> frame = {};
  std::function<void()> between = {};
};

// Scrolls a ui::TableView or ui::CollectionView a screen an iteration, the
// way `how` says; "cells" counts the cell widgets the view made.
template <typename ScrollingView>
void benchScroll(benchmark::State &state, ScrollingView *view, const BenchScroll &how = {}) {
  const int screen = view->viewport()->height();
  const int max = std::max(1, (how.span > 0 ? how.span : int(view->contentHeight())) - screen);
  const int step = how.step > 0 ? how.step : screen;
  int y = 0;
  for (auto _ : state) {
    for (int moved = 0; moved < screen; moved += step) {
      y = (y + step) % max;
      view->setContentOffset(QPoint(0, y));
    }
    if (how.frame) how.frame();
    benchmark::DoNotOptimize(view->visibleCells().size());
    if (how.between) {
      state.PauseTiming();
      how.between();
      state.ResumeTiming();
    }
  }
  state.counters["cells"] = view->cellWidgetCount();
}

// A frame that paints the view's visible part, as the screen would.
template <typename ScrollingView>
std::function<void()> benchPaint(ScrollingView *view) {
  return [view] { view->viewport()->repaint(); };
}
// A turn of the event loop.
inline void benchEvents() { QCoreApplication::processEvents(); }

// Drags a window's corner from `from` to `to` and back, `steps` moves each
// way, as a window manager reports a drag: every step resizes the window,
// turns the event loop and paints the window at once, and its wall time is
// one sample. Each iteration is one drag there and back; it reports the
// slowest step, the median and how many steps took over 33 ms (two frames),
// in wall time and in the main thread's CPU time ("cpu_"), which a loaded
// machine does not stretch. Between iterations the window rests at `from`
// untimed, its idle work done.
inline double benchThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
inline void benchStepFigures(benchmark::State &state, const char *prefix, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  const std::string p(prefix);
  state.counters[p + "step_min_ms"] = ms.front();
  state.counters[p + "step_median_ms"] = ms[ms.size() / 2];
  state.counters[p + "step_max_ms"] = ms.back();
  state.counters[p + "steps_over_33ms"] = double(ms.end() - std::upper_bound(ms.begin(), ms.end(), 33.0));
}
inline void benchResizeDrag(benchmark::State &state, QWidget *window, QSize from, QSize to, int steps) {
  std::vector<double> ms, cpu;
  const auto sizeAt = [&](int i) {
    return QSize(from.width() + (to.width() - from.width()) * i / steps,
                 from.height() + (to.height() - from.height()) * i / steps);
  };
  window->resize(from);
  benchSettle(200);
  for (auto _ : state) {
    QElapsedTimer drag;
    drag.start();
    for (int i = 1; i <= 2 * steps; ++i) {
      QElapsedTimer t;
      t.start();
      const double cpuStart = benchThreadCpuMs();
      window->resize(sizeAt(i <= steps ? i : 2 * steps - i));
      QCoreApplication::processEvents();
      window->repaint();
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
      cpu.push_back(benchThreadCpuMs() - cpuStart);
    }
    state.SetIterationTime(double(drag.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    benchSettle(300);
    state.ResumeTiming();
  }
  state.counters["steps"] = double(ms.size());
  benchStepFigures(state, "", ms);
  benchStepFigures(state, "cpu_", cpu);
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
