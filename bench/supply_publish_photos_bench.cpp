// Nine 4000 x 3000 camera photos picked into the publish form. Claims: the
// nine thumbnails are on screen within 2 s of the pick; the form with them
// (and their upload texts) holds under 40 MB more resident memory than the
// empty form, the bench keeping no copy of the photos when it measures; the
// nine upload bodies are sent within 500 ms of the submit, even when it
// comes the moment the thumbnails show.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>

#include "HostConfig.h"
#include "ImSeedSession.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "PublishSupplyAndDemandViewController.h"
#include "Standin.h"
#include "Window.h"

namespace {

constexpr int kPhotos = 9;

// Resident memory in megabytes, after handing freed heap back to the system
// so that only what is still held counts.
double publishPhotosBenchResidentMb() {
  malloc_trim(0);
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct PublishPhotosBenchWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;

  PublishPhotosBenchWorld() {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:%1/img/").arg(host->httpPort()));
    // The picture host takes uploads from a signed-in member only: a refused
    // upload would end the sequence before all nine bodies went out.
    Preferences::standard().setObject(QStringLiteral("token"),
                                      imseed::mintToken(*host, QString::fromLatin1(imseed::kZhang.cruID)));
  }
  // Held here rather than as a static, so that main() stops the hosts while
  // the application (and its image plugins) still exists: an upload still
  // being decoded on a host thread would otherwise outlive them.
  static std::unique_ptr<PublishPhotosBenchWorld> &slot() {
    static std::unique_ptr<PublishPhotosBenchWorld> world;
    return world;
  }
  static PublishPhotosBenchWorld &get() {
    if (!slot()) slot() = std::make_unique<PublishPhotosBenchWorld>();
    return *slot();
  }
};

bool publishPhotosBenchThumbnailsShown(PublishSupplyAndDemandViewController *form) {
  const QList<QPushButton *> buttons = form->imgButtons();
  if (buttons.size() != kPhotos) return false;
  for (QPushButton *b : buttons)
    if (!b->isVisible() || b->icon().isNull()) return false;
  return true;
}

// The form shown empty, and nine photos ready to hand to it.
struct PublishPhotosBenchRound {
  QPointer<PublishSupplyAndDemandViewController> form;
  QVariantList picked;

  explicit PublishPhotosBenchRound(ui::NavigationController *nav) {
    form = PublishSupplyAndDemandViewController::initWithData({QVariantMap{{"id", "5"}, {"name", "餐饮食品"}}});
    nav->pushViewController(form, false);
    form->loadViewIfNeeded();
    benchSettle(50);
  }
  void makePhotos() {
    for (int i = 0; i < kPhotos; ++i) picked << MediaInfo::infoForCameraImage(benchPhoto(i, 4000, 3000));
  }
  // As the picker hands its result over: kept on the page, then the hook.
  // Returns the milliseconds until all nine thumbnails are drawn; none when
  // they were not.
  [[nodiscard]] std::optional<double> pick() {
    QElapsedTimer clock;
    clock.start();
    form->setSelectedImages(picked);
    picked.clear();
    form->didFinishSelectedImages(form->selectedImages());
    if (!benchSpin([&] { return publishPhotosBenchThumbnailsShown(form); }, 30000)) return std::nullopt;
    form->imgScrollView()->repaint();
    return clock.nsecsElapsed() / 1e6;
  }
  // Milliseconds from the submit's upload step until all nine bodies are
  // sent; none when they were not.
  [[nodiscard]] std::optional<double> upload() {
    QElapsedTimer clock;
    clock.start();
    form->uploadImgsWithArray(form->thumbnailImages());
    if (!benchSpin([&] { return form->uploadsSent() == kPhotos; }, 30000)) return std::nullopt;
    return clock.nsecsElapsed() / 1e6;
  }
  // The pictures' work on the pool ended.
  static void poolDone() {
    if (!QThreadPool::globalInstance()->waitForDone(30000)) benchGaveUp("the pictures' work on the thread pool");
  }
  static void leave(ui::NavigationController *nav) {
    // Leaving the form cancels its uploads.
    nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    poolDone();
    benchSettle(200);
  }
};

struct PublishPhotosBenchScreen {
  ui::Window window;
  ui::NavigationController *nav = new ui::NavigationController(new ui::ViewController);
  PublishPhotosBenchScreen() {
    PublishPhotosBenchWorld::get();
    window.resize(375, 667);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
  }
};

// Picking: thumbnails on screen, then the memory the form holds once every
// picture's upload text is made too.
void BM_PickNinePhotosIntoThePublishForm(benchmark::State &state) {
  PublishPhotosBenchScreen screen;
  double worstThumbsMs = 0, worstExtraMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PublishPhotosBenchRound round(screen.nav);
    const double emptyMb = publishPhotosBenchResidentMb();
    round.makePhotos();
    state.ResumeTiming();

    const std::optional<double> thumbsMs = round.pick();
    if (!thumbsMs) {
      state.SkipWithError("thumbnails never shown");
      PublishPhotosBenchRound::leave(screen.nav);
      break;
    }

    state.PauseTiming();
    PublishPhotosBenchRound::poolDone();
    benchSettle(50);
    const double extraMb = publishPhotosBenchResidentMb() - emptyMb;
    PublishPhotosBenchRound::leave(screen.nav);
    state.ResumeTiming();

    worstThumbsMs = std::max(worstThumbsMs, *thumbsMs);
    worstExtraMb = std::max(worstExtraMb, extraMb);
  }
  state.counters["thumbnails_shown_ms_worst"] = worstThumbsMs;
  state.counters["form_extra_mb_worst"] = worstExtraMb;
}

// Submitting the moment the thumbnails show, before their texts are made:
// the worst case for the upload bodies.
void BM_SubmitRightAfterPickingNinePhotos(benchmark::State &state) {
  PublishPhotosBenchScreen screen;
  double worstBodiesMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PublishPhotosBenchRound round(screen.nav);
    round.makePhotos();
    if (!round.pick()) {
      state.SkipWithError("thumbnails never shown");
      PublishPhotosBenchRound::leave(screen.nav);
      break;
    }
    state.ResumeTiming();

    const std::optional<double> bodiesMs = round.upload();
    if (!bodiesMs) {
      state.SkipWithError("upload bodies never ready");
      PublishPhotosBenchRound::leave(screen.nav);
      break;
    }

    state.PauseTiming();
    PublishPhotosBenchRound::leave(screen.nav);
    state.ResumeTiming();
    worstBodiesMs = std::max(worstBodiesMs, *bodiesMs);
  }
  state.counters["upload_bodies_ms_worst"] = worstBodiesMs;
}

}  // namespace

BENCHMARK(BM_PickNinePhotosIntoThePublishForm)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_SubmitRightAfterPickingNinePhotos)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

int main(int argc, char **argv) {
  return benchMain(argc, argv, {}, [] {
    PublishPhotosBenchWorld::slot().reset();
  });
}
