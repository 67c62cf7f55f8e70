// Nine camera-size photos (4032 x 3024) added to the letter editor and made
// into its upload texts. Claim: with one task a picture on the thread pool,
// started as the member confirms the picked pictures, all nine texts are ready
// within 500 ms
// (one after another they would take several times that), and the editor
// then holds the pictures at their upload size only: under 50 MB more than
// the empty editor (pictures, texts and thumbnails), against some 440 MB for the photos themselves.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include <QApplication>
#include <QMutex>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <malloc.h>
#include <unistd.h>

#include "Dispatch.h"
#include "EditLetterViewController.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "Preferences.h"

namespace {

constexpr int kLetterPhotos = 9;

// Resident memory in megabytes now, after handing freed heap back.
double letterUploadBenchResidentMb() {
  malloc_trim(0);
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Turns the event loop until `done`; `busy` polls it without sleeping (as the
// benchmark once did, a core kept busy against the workers), otherwise the
// main thread sleeps until the workers post back, as an idle app does. True
// when done came.
[[nodiscard]] bool letterUploadBenchSpin(const std::function<bool()> &done, int ms = 60000, bool busy = false) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  QEventLoop loop;
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.start(2);
  while (!done() && t.elapsed() < ms) {
    if (busy)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    else
      loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// The editor's own path: pictures handed over by the picker, "确认" in the
// viewer, and the texts made as they are added. range(0): 1 the main thread
// waits idle for the texts, 0 it polls without sleeping (the old figure).
void BM_LetterEditor_NinePhotos(benchmark::State &state) {
  const bool busy = state.range(0) == 0;
  QTemporaryDir dir;
  Preferences::setDataDirectory(dir.filePath("prefs"));
  double readyMs = 0, heldMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QPointer<EditLetterViewController> editor = new EditLetterViewController;
    editor->loadViewIfNeeded();
    const double before = letterUploadBenchResidentMb();
    QVariantList picked;
    for (int i = 0; i < kLetterPhotos; ++i) picked << MediaInfo::infoForCameraImage(benchPhoto(i, 4032, 3024));
    editor->didFinishSelectedImages(picked);
    picked.clear();
    state.ResumeTiming();
    // From the member's "确认" in the viewer.
    QElapsedTimer clock;
    clock.start();
    editor->pictureViewer()->yesButtonPressed();
    if (!letterUploadBenchSpin([&] { return editor->preparedUploadCount() == kLetterPhotos; }, 60000, busy))
      return state.SkipWithError("the uploads were not all prepared");
    readyMs = clock.nsecsElapsed() / 1e6;
    state.PauseTiming();
    benchSettle(50);
    heldMb = letterUploadBenchResidentMb() - before;
    delete editor.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["ready_ms"] = readyMs;
  state.counters["held_MB"] = heldMb;
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterEditor_NinePhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

const QList<QImage> &letterUploadBenchPhotos() {
  static const QList<QImage> photos = [] {
    QList<QImage> out;
    for (int i = 0; i < kLetterPhotos; ++i) out << benchPhoto(i, 4032, 3024);
    return out;
  }();
  return photos;
}

void BM_LetterUploadTexts_Pool(benchmark::State &state) {
  const QList<QImage> &photos = letterUploadBenchPhotos();
  qint64 bytes = 0;
  for (auto _ : state) {
    std::atomic<int> done{0};
    std::atomic<qint64> size{0};
    for (const QImage &photo : photos) {
      Dispatch::globalAsync([&, photo] {
        size += NSStringNow::imageStringFromImages({photo}).size();
        ++done;
      });
    }
    QThreadPool::globalInstance()->waitForDone();
    bytes = size;
    benchmark::DoNotOptimize(done.load());
  }
  state.counters["texts_MB"] = double(bytes) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterUploadTexts_Pool)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

void BM_LetterUploadTexts_OneByOne(benchmark::State &state) {
  const QList<QImage> &photos = letterUploadBenchPhotos();
  for (auto _ : state) {
    qint64 size = 0;
    for (const QImage &photo : photos) size += NSStringNow::imageStringFromImages({photo}).size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterUploadTexts_OneByOne)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
