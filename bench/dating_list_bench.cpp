// The dating grid with many profiles, their avatars from the in-process
// stand-in hosts. Claims: opening a grid of 1,000 profiles (page, request,
// reply, first screen of cells) takes under 50 ms, the transport of its reply
// ("transport_ms", a bare GET of the same reply) included; scrolling it one
// screen takes well inside a 16.7 ms frame; the memory held after scrolling
// through 1,000 profiles stays within a few MB of 50 (only the cells on
// screen, and the few waiting for reuse, hold pictures).
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <atomic>
#include <httplib.h>
#include <malloc.h>
#include <thread>

#include "ApiHttpClient.h"
#include "CollectionView.h"
#include "DatingZoneListViewController.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "Standin.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

// The stand-in's seed profiles with their own avatars.
const char *const kDatingSeedIds[] = {"100231", "1002417", "10025839", "100264", "100275"};

std::atomic<int> gProfiles{1000};

std::string datingListReply(int n) {
  QJsonArray items;
  for (int i = 0; i < n; ++i) {
    // Avatars of the stand-in's 40 seed profiles, in turn.
    const QString id = i % 40 < 5 ? QString::fromLatin1(kDatingSeedIds[i % 40]) : QString::number(200100 + i % 40);
    items.append(QJsonObject{{"Id", 300000 + i},
                             {"HeadPortrait", QStringLiteral("Upload/Dating/%1.jpg").arg(id)},
                             {"Age", 20 + i % 15},
                             {"Province", QStringLiteral("北京市 朝阳区")},
                             {"Savour", QStringLiteral("旅行,读书,摄影")}});
  }
  return QJsonDocument(QJsonObject{{"success", 1}, {"data", QJsonObject{{"items", items}}}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

double residentMegabytes() {
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

bool networkBusy() {
  if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return true;
  for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
    if (!r->isFinished()) return true;
  return RemoteImage::pendingDownloads() > 0;
}

// Between rounds: the network left idle, or `limitMs` turned (what is still
// under way then is the next round's).
void settleNetwork(int limitMs = 2000) {
  QElapsedTimer t;
  t.start();
  QCoreApplication::processEvents();
  benchTurnEvents([] { return !networkBusy(); }, int(limitMs - t.elapsed()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct DatingBenchPage {
  DatingBenchPage() {
    window.resize(int(ui::Screen::width()), int(ui::Screen::height()));
    nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.show();
    list = new DatingZoneListViewController;
    nav->pushViewController(list, false);
    list->loadViewIfNeeded();
  }
  // Until the list's reply is shown (bounded).
  [[nodiscard]] bool waitForProfiles(int n) {
    return benchSpin([this, n] { return list->dataSource().size() >= n; }, 5000);
  }
  ui::Window window;
  ui::NavigationController *nav;
  DatingZoneListViewController *list;
};

// The bare GET of the same reply through the shared client, for the part of
// an opening that is transport rather than page.
double datingTransportMs() {
  return benchTransportMs(
      [](const std::function<void()> &done) {
        ApiHttpClient::sharedClient()->GET(HostConfig::datingHost() + "api/Marriage/SearchTop", QVariantMap(),
                                           [done](const QVariant &, const WebResponse &, const WebError &) { done(); });
      },
      1);
}

void BM_DatingGridOpen(benchmark::State &state) {
  gProfiles = int(state.range(0));
  // One bare GET beside each opening (untimed), as the host's pace varies.
  double transport = 0;
  qint64 ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    transport += datingTransportMs();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    {
      DatingBenchPage page;
      if (!page.waitForProfiles(gProfiles)) {
        state.SkipWithError("no list reply");
        break;
      }
      benchmark::DoNotOptimize(page.list->collectionView()->visibleCells().size());
      ns += t.nsecsElapsed();
      state.PauseTiming();
      settleNetwork();
    }
    state.ResumeTiming();
  }
  benchReportAppPart(state, ns, transport / double(std::max<benchmark::IterationCount>(1, state.iterations())));
}

// What showing a reply costs the page once it is in: the grid laid out anew
// for every profile and its first screen of cells filled.
void BM_DatingGridReload(benchmark::State &state) {
  gProfiles = int(state.range(0));
  DatingBenchPage page;
  if (!page.waitForProfiles(gProfiles)) return state.SkipWithError("no list reply");
  settleNetwork();
  ui::CollectionView *grid = page.list->collectionView();
  for (auto _ : state) {
    grid->reloadData();
    benchmark::DoNotOptimize(grid->visibleCells().size());
    state.PauseTiming();
    settleNetwork();
    state.ResumeTiming();
  }
}

void BM_DatingGridScrollOneScreen(benchmark::State &state) {
  gProfiles = int(state.range(0));
  const double before = residentMegabytes();
  DatingBenchPage page;
  if (!page.waitForProfiles(gProfiles)) return state.SkipWithError("no list reply");
  settleNetwork();
  ui::CollectionView *grid = page.list->collectionView();
  benchScroll(state, grid, {.between = [] { settleNetwork(); }});
  // Then once through the whole grid, a screen at a time.
  const int screen = grid->viewport()->height();
  const int max = std::max(1, int(grid->contentHeight()) - screen);
  for (int top = 0; top < max; top += screen) {
    grid->setContentOffset(QPoint(0, top));
    settleNetwork();
  }
  state.counters["cells"] = grid->cellWidgetCount();
  state.counters["held_MB"] = residentMegabytes() - before;
}

}  // namespace

BENCHMARK(BM_DatingGridOpen)->Arg(50)->Arg(benchSize(1000, 100))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatingGridReload)->Arg(50)->Arg(benchSize(1000, 100))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatingGridScrollOneScreen)->Arg(50)->Arg(benchSize(1000, 100))->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
  QTemporaryDir standinDir;
  std::unique_ptr<Standin> standin;
  httplib::Server dating;
  std::thread serving;
  return benchMain(argc, argv, BenchStart{.dataFolder = true, .ready = [&] {
    ui::Screen::setSize({320, 568});
    // The stand-in hosts draw the avatars; the list itself comes from a bench
    // host, since the stand-in's seed holds 40 profiles.
    standin = std::make_unique<Standin>(standinDir.path());
    if (!standin->start()) {
      std::fprintf(stderr, "the stand-in did not start\n");
      std::exit(1);
    }
    // As the stand-in: a reply's body does not wait for the acknowledgement of its headers.
    dating.set_tcp_nodelay(true);
    dating.Get("/dating/api/Marriage/SearchTop", [](const httplib::Request &, httplib::Response &res) {
      // The stand-in's own type. For a bare "application/json" cpp-httplib
      // brotli-compresses at its slowest quality when Qt accepts "br" (over half
      // a second for this reply); the stand-in's dating host answers uncompressed.
      res.set_content(datingListReply(gProfiles), "application/json; charset=utf-8");
    });
    const int port = dating.bind_to_any_port("127.0.0.1");
    serving = std::thread([&] { dating.listen_after_bind(); });
    const QString standinBase = QStringLiteral("http://127.0.0.1:%1").arg(standin->httpPort());
    HostConfig::setApiHost(standinBase + QString::fromStdString(Standin::apiPrefix()));
    HostConfig::setImageHost(standinBase + QString::fromStdString(Standin::imagePrefix()));
    HostConfig::setDatingHost(QStringLiteral("http://127.0.0.1:%1/dating/").arg(port));
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    {
      // Fills the image cache once, so the toolkit's start-up is not counted.
      gProfiles = 40;
      DatingBenchPage warm;
      if (!warm.waitForProfiles(40)) benchGaveUp("the warm-up's 40 profiles");
      for (int top = 0; top < int(warm.list->collectionView()->contentHeight()); top += 400) {
        warm.list->collectionView()->setContentOffset(QPoint(0, top));
        settleNetwork();
      }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }, .done = [&] {
    dating.stop();
    serving.join();
    standin->stop();
    standin.reset();
  }});
}
