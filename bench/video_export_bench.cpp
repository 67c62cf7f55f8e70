// Exporting a 30-second camera video (720p H.264 with AAC sound in a
// QuickTime file, as a phone camera leaves it) to MPEG-4 with the index at
// the front: the time until the completion arrives, which must stay below
// the video's own length, and the main thread's longest stall meanwhile,
// which must stay below one frame (16.7 ms); once with streams copied, once
// with uncompressed sound converted to AAC. For comparison, the same export
// run on the calling thread, which is how long the main thread would freeze.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchLoopGaps.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "TestVideos.h"
#include "VideoExportSession.h"

namespace {

const double kExportBenchSeconds = benchSmoke() ? 2 : 30;

struct ExportBenchSource {
  QTemporaryDir dir;
  QString path;
  explicit ExportBenchSource(const char *audioCodec = "aac") {
    path = dir.filePath(QStringLiteral("camera.mov"));
    TestVideos::Recipe recipe;
    recipe.seconds = kExportBenchSeconds;
    recipe.fps = 30;
    recipe.width = 1280;
    recipe.height = 720;
    recipe.bitRate = 8000000;
    recipe.grain = true;
    recipe.audioCodec = audioCodec;
    recipe.videoCodec = avcodec_find_encoder_by_name("libx264") ? "libx264" : "mpeg4";
    if (!TestVideos::write(path, recipe)) path.clear();
  }
};

// range 0: H.264 and AAC, copied as they are; range 1: H.264 with
// uncompressed sound, which is converted to AAC.
ExportBenchSource &exportBenchSource(int kind) {
  static ExportBenchSource copied;
  static ExportBenchSource withPcm("pcm_s16le");
  return kind == 0 ? copied : withPcm;
}

// The longest gap between 1 ms ticks of the main loop over `ms` with no
// export running: what the machine itself costs, to read the figure below.
double exportBenchIdleStallMs(int ms) {
  QEventLoop loop;
  BenchLoopGaps gaps(1);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  gaps.start();
  loop.exec();
  return gaps.longestMs();
}

void BM_ExportThirtySecondVideoOffMainThread(benchmark::State &state) {
  ExportBenchSource &source = exportBenchSource(int(state.range(0)));
  if (source.path.isEmpty()) {
    state.SkipWithError("no source video");
    return;
  }
  double longestStallMs = 0, slowestMs = 0;
  for (auto _ : state) {
    QEventLoop loop;
    BenchLoopGaps gaps(1);
    QString output;
    QElapsedTimer timer;
    timer.start();
    gaps.start();
    VideoExportSession::exportAsynchronously(source.path, &loop, [&](const QString &out) {
      output = out;
      loop.quit();
    });
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    gaps.stop();
    if (output.isEmpty()) {
      state.SkipWithError("the export failed");
      break;
    }
    QFile::remove(output);
    state.SetIterationTime(ms / 1000.0);
    slowestMs = std::max(slowestMs, ms);
    longestStallMs = std::max(longestStallMs, gaps.longestMs());
  }
  state.counters["video_s"] = kExportBenchSeconds;
  state.counters["source_MB"] = double(QFile(source.path).size()) / (1024.0 * 1024.0);
  state.counters["slowest_export_ms"] = slowestMs;
  state.counters["longest_main_stall_ms"] = longestStallMs;
  state.counters["idle_main_stall_ms"] = exportBenchIdleStallMs(int(std::max(200.0, slowestMs)) * 5);
}

void BM_ExportThirtySecondVideoOnCallingThread(benchmark::State &state) {
  ExportBenchSource &source = exportBenchSource(int(state.range(0)));
  if (source.path.isEmpty()) {
    state.SkipWithError("no source video");
    return;
  }
  for (auto _ : state) {
    const QString out = VideoExportSession::exportNow(source.path);
    if (out.isEmpty()) {
      state.SkipWithError("the export failed");
      break;
    }
    QFile::remove(out);
  }
}

}  // namespace

BENCHMARK(BM_ExportThirtySecondVideoOffMainThread)->Arg(0)->Arg(1)->UseManualTime()->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportThirtySecondVideoOnCallingThread)->Arg(0)->Arg(1)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
