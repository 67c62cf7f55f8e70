// The photo pager over twelve 12-megapixel JPEGs kept in the picture cache
// (downloaded earlier): time until the first page shows its picture, then a
// walk over every page. The counters give the most pages holding a decoded
// picture at once and the peak resident memory, which must stay near three
// pictures' worth, not twelve.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include "ImageDiskCache.h"
#include "ImageView.h"
#include "PhotoViewer.h"
#include "Preferences.h"
#include "RemoteImage.h"

namespace {

constexpr int kBrowserBenchPhotos = 12;

struct BrowserBenchSource : PhotoViewerSource {
  QList<ViewerPhoto> photos;
  int numberOfPhotosInPhotoBrowser(PhotoViewer *) override { return int(photos.size()); }
  std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *, int index) override {
    if (index < 0 || index >= photos.size()) return std::nullopt;
    return photos[index];
  }
};

QByteArray browserBenchJpeg(int seed) {
  QImage image(benchSize(4000, 400), benchSize(3000, 300), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgb((x + seed * 20) & 255, (y / 3) & 255, (x ^ y) & 255);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

long browserBenchPeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

[[nodiscard]] bool browserBenchWaitFor(const std::function<bool()> &done, int timeoutMs) { return benchSpin(done, timeoutMs); }

// Resident memory now (not the peak, which the setup's encoding sets).
double browserBenchRssMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

int browserBenchLoadedPages(const PhotoViewer &viewer) {
  int n = 0;
  // The pager builds only the pages near the shown one; the rest are null.
  for (ui::ImageView *page : viewer.pageViews()) n += page && !page->image().isNull();
  return n;
}

void BM_FirstPageOfTwelveLargeJpegs(benchmark::State &state) {
  QTemporaryDir data;
  Preferences::setDataDirectory(data.path());
  BrowserBenchSource source;
  for (int i = 0; i < kBrowserBenchPhotos; ++i) {
    const QString url = QStringLiteral("http://pictures.invalid/big_%1_da.jpg").arg(i);
    const QByteArray jpeg = browserBenchJpeg(i);
    ImageDiskCache::shared().storeImage(QImage::fromData(jpeg), jpeg, url);
    source.photos << ViewerPhoto::photoWithURL(QUrl(url));
  }
  ImageDiskCache::shared().waitForDisk();
  int mostLoaded = 0;
  double slowestMs = 0;
  double mostRssMb = 0;
  const double baseRssMb = browserBenchRssMb();
  for (auto _ : state) {
    ImageDiskCache::shared().clearMemory();
    QElapsedTimer timer;
    timer.start();
    PhotoViewer viewer(&source);
    viewer.view()->show();
    viewer.reloadData();
    if (!browserBenchWaitFor([&] { return !viewer.currentImage().isNull(); }, 10000)) {
      state.SkipWithError("the first page never showed its picture");
      break;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    slowestMs = std::max(slowestMs, ms);
    state.SetIterationTime(ms / 1000.0);
    for (int i = 1; i < kBrowserBenchPhotos; ++i) {
      viewer.showNextPhoto();
      if (!browserBenchWaitFor([&] { return !viewer.currentImage().isNull(); }, 10000))
        return state.SkipWithError("a later page never showed its picture");
      mostLoaded = std::max(mostLoaded, browserBenchLoadedPages(viewer));
      mostRssMb = std::max(mostRssMb, browserBenchRssMb());
    }
  }
  state.counters["slowest_first_page_ms"] = slowestMs;
  state.counters["most_pages_decoded"] = mostLoaded;
  state.counters["peak_rss_MB"] = double(browserBenchPeakKb()) / 1024.0;
  state.counters["rss_before_MB"] = baseRssMb;
  state.counters["most_rss_walking_MB"] = mostRssMb;
  ImageDiskCache::shared().clearDisk();
  ImageDiskCache::shared().waitForDisk();
}

// What one such picture costs to decode alone, for comparison.
void BM_DecodeOneLargeJpeg(benchmark::State &state) {
  const QByteArray jpeg = browserBenchJpeg(1);
  for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(jpeg));
}

}  // namespace

BENCHMARK(BM_DecodeOneLargeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageOfTwelveLargeJpegs)->UseManualTime()->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
