// Nine 4000 x 3000 camera photos in a circle post: the form turns them into
// the request's "Imgs" text on the main thread, as it publishes (each scaled
// to 640 on its shorter side, PNG, Base64 in lines). Claims: under 1 s for the
// nine, under 100 MB of resident memory above the photos at the peak. The
// body size is reported, and the time the POST then takes to escape it.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <malloc.h>
#include <memory>
#include <unistd.h>

#include "Base64Codec.h"
#include "FormEncoding.h"
#include "NSStringNow.h"
#include "SendShuoShuoViewController.h"
#include <QBuffer>

namespace {

constexpr int kPhotos = 9;

double circlePublishBenchMb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The peak counts from here on.
void circlePublishBenchResetPeak() {
  malloc_trim(0);
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_EncodeNinePhotosForACirclePost(benchmark::State &state) {
  double worstMs = 0, worstExtraMb = 0, bodyMb = 0, bodyEncodeMs = 0, escapedMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<SendShuoShuoViewController>();
    QVariantList photos;
    for (int i = 0; i < kPhotos; ++i) photos << QVariant::fromValue(benchPhoto(i, 4000, 3000));
    form->yesButtonPressedWithImages(photos);
    photos.clear();
    circlePublishBenchResetPeak();
    const double before = circlePublishBenchMb("VmRSS:");
    state.ResumeTiming();

    QElapsedTimer clock;
    clock.start();
    const QVariantMap parameters = form->postParameters();
    const double ms = clock.nsecsElapsed() / 1e6;

    state.PauseTiming();
    const double extraMb = circlePublishBenchMb("VmHWM:") - before;
    // The request's body, escaped on the main thread as the POST starts.
    clock.restart();
    const QByteArray body = FormEncoding::encode(parameters);
    bodyEncodeMs = std::max(bodyEncodeMs, clock.nsecsElapsed() / 1e6);
    escapedMb = body.size() / (1024.0 * 1024.0);
    qint64 bytes = 0;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) bytes += it.value().toString().toUtf8().size();
    if (parameters.value(QStringLiteral("Imgs")).toString().count(QLatin1Char(',')) != kPhotos - 1)
      state.SkipWithError("not nine pictures");
    bodyMb = bytes / (1024.0 * 1024.0);
    worstMs = std::max(worstMs, ms);
    worstExtraMb = std::max(worstExtraMb, extraMb);
    form.reset();
    state.ResumeTiming();
  }
  state.counters["encode_ms_worst"] = worstMs;
  state.counters["extra_peak_mb_worst"] = worstExtraMb;
  state.counters["body_mb"] = bodyMb;
  state.counters["body_escape_ms_worst"] = bodyEncodeMs;
  state.counters["escaped_body_mb"] = escapedMb;
}

// Where the time of one photo goes, one step after another on one thread:
// scaling to the upload size, the PNG, its Base64 lines; and the nine
// pictures' text escaped into the request body.
void BM_StepsOfOnePhotoForACirclePost(benchmark::State &state) {
  const QImage photo = benchPhoto(3, 4000, 3000);
  double scaleMs = 0, pngMs = 0, base64Ms = 0, bodyMs = 0, pngKb = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const QImage scaled = NSStringNow::imageScaledForUpload(photo);
    scaleMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    pngMs = clock.nsecsElapsed() / 1e6;
    pngKb = png.size() / 1024.0;
    clock.restart();
    const QString text = Base64Codec::encode(png, 64);
    base64Ms = clock.nsecsElapsed() / 1e6;
    QStringList nine;
    for (int i = 0; i < kPhotos; ++i) nine << text;
    const QVariantMap parameters{{QStringLiteral("Imgs"), nine.join(QLatin1Char(','))}};
    clock.restart();
    const QByteArray body = FormEncoding::encode(parameters);
    bodyMs = clock.nsecsElapsed() / 1e6;
    benchmark::DoNotOptimize(body.size());
  }
  state.counters["scale_ms"] = scaleMs;
  state.counters["png_ms"] = pngMs;
  state.counters["png_kb"] = pngKb;
  state.counters["base64_ms"] = base64Ms;
  state.counters["body_of_nine_ms"] = bodyMs;
}

}  // namespace

BENCHMARK(BM_StepsOfOnePhotoForACirclePost)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_EncodeNinePhotosForACirclePost)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

int main(int argc, char **argv) { return benchMain(argc, argv); }
