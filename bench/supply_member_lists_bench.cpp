// The member's own posts and favourites with many rows, every avatar already
// in the image cache. Claims: scrolling 5,000 rows takes under 4 ms a
// screen, and the memory held stays within 5 MB of 100 rows; switching to a
// favourites segment of 5,000 cached posts takes under 20 ms.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <thread>

#include <QNetworkReply>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "JsonText.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "NSStringNow.h"
#include "OperationQueue.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TabStrip.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

constexpr int kPosters = 20;

QVariant replyOf(int n, int kind) {
  QJsonArray data;
  for (int id = 0; id < n; ++id)
    data.append(QJsonObject{{"ID", id},
                            {"CRUID", QString::number(100231 + id % kPosters)},
                            {"yl3", "李娜"},
                            {"Title", QStringLiteral("供应明前龙井茶叶礼盒 %1").arg(id)},
                            {"Content", QStringLiteral("明前龙井，产地直供，诚信经营，欢迎联系洽谈合作。")},
                            {"yl1", kind},
                            {"yl2", "13912345672"},
                            {"create_Time", "2023-11-14 10:00:00"},
                            {"HeadImg", QJsonValue::Null},
                            {"Img", QJsonValue::Null}});
  return JsonText::parseText(
      QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}}).toJson(QJsonDocument::Compact));
}

// Resident memory now, in MB, after freed heap went back to the system.
double residentMegabytes() {
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// Until the avatar lookups the new rows sent are answered, as the event loop
// would answer them between two screens (bounded).
void settleNetwork() {
  QElapsedTimer t;
  t.start();
  auto busy = [] {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return true;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished()) return true;
    return false;
  };
  QCoreApplication::processEvents();
  benchTurnEvents([&busy] { return !busy(); }, int(500 - t.elapsed()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void settle(int ms) { benchSettle(ms); }

// A page on a phone-sized window.
template <typename Page>
struct BenchPage {
  BenchPage() {
    window.resize(int(ui::Screen::width()), int(ui::Screen::height()));
    page = new Page;
    window.setRootViewController(page);
    window.show();
    page->loadViewIfNeeded();
    // The page's own first request is refused by the bench host.
    settle(200);
  }
  ui::Window window;
  Page *page;
};

template <typename Page>
void scrollScreens(benchmark::State &state, Page *page, ui::TableView *table, double rssBefore) {
  benchScroll(state, table, {.between = [] { settleNetwork(); }});
  settleNetwork();
  state.counters["held_MB"] = residentMegabytes() - rssBefore;
}

// What the posts themselves take as dictionaries, before any page holds them.
void countPosts(benchmark::State &state, const QVariant &reply, double rssBefore) {
  state.counters["posts_MB"] = residentMegabytes() - rssBefore;
  benchmark::DoNotOptimize(reply.toMap().size());
}

void BM_OwnPostsScrollOneScreen(benchmark::State &state) {
  const double rssBefore = residentMegabytes();
  QVariant reply = replyOf(int(state.range(0)), 1);
  countPosts(state, reply, rssBefore);
  BenchPage<MyPublishedViewController> b;
  b.page->handlePageReply(reply, false);
  reply.clear();
  scrollScreens(state, b.page, b.page->supplyOrDemandTable(), rssBefore);
}

void BM_FavouritesScrollOneScreen(benchmark::State &state) {
  const double rssBefore = residentMegabytes();
  QVariant reply = replyOf(int(state.range(0)), 2);
  countPosts(state, reply, rssBefore);
  BenchPage<MyCollectViewController> b;
  b.page->handleReply(reply, 2, 1, false);
  reply.clear();
  scrollScreens(state, b.page, b.page->tableView(), rssBefore);
}

void BM_FavouritesSwitchToCachedSegment(benchmark::State &state) {
  const int n = int(state.range(0));
  BenchPage<MyCollectViewController> b;
  b.page->handleReply(replyOf(n, 2), 2, 1, false);
  TabStrip *strip = b.page->segmentControl();
  strip->setSelectedSegmentIndex(1);
  b.page->segmentedControlChangedValue(strip);
  settle(200);
  b.page->handleReply(replyOf(n, 1), 1, 1, false);
  QCoreApplication::processEvents();
  int index = 1;
  for (auto _ : state) {
    index = 1 - index;
    strip->setSelectedSegmentIndex(index);
    b.page->segmentedControlChangedValue(strip);
    benchmark::DoNotOptimize(b.page->tableView()->indexPathsForVisibleRows().size());
    state.PauseTiming();
    settleNetwork();
    state.ResumeTiming();
  }
  state.counters["shown"] = double(b.page->dataSource().size());
}

}  // namespace

BENCHMARK(BM_OwnPostsScrollOneScreen)->Arg(100)->Arg(benchSize(5000, 200))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FavouritesScrollOneScreen)->Arg(100)->Arg(benchSize(5000, 200))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FavouritesSwitchToCachedSegment)->Arg(benchSize(5000, 200))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // The host answers the avatar picture; every list request is refused.
  httplib::Server server;
  std::thread serving;
  std::string pngBytes;
  return benchMain(argc, argv, BenchStart{.dataFolder = true, .ready = [&] {
    QImage face(64, 64, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    pngBytes = png.toStdString();
    server.Get("/p/face.png", [&](const httplib::Request &, httplib::Response &res) { res.set_content(pngBytes, "image/png"); });
    server.Post(R"(/.*)", [](const httplib::Request &req, httplib::Response &res) {
      if (req.path.find("GetUsersInfoByCRUID") != std::string::npos)
        res.set_content(R"({"Result":1,"Data":{"yl2":"p/face.png","yl3":"李娜"}})", "application/json; charset=utf-8");
      else
        res.set_content(R"({"Result":0,"Message":""})", "application/json; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    serving = std::thread([&] { server.listen_after_bind(); });
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    for (int i = 0; i < kPosters; ++i) {
      NSStringNow::saveUserName(QStringLiteral("会员%1").arg(i), QString::number(100231 + i));
      NSStringNow::saveUserImgURL(QStringLiteral("p/face.png"), QString::number(100231 + i));
    }
    {
      // A first page that fetches every avatar into the cache, so the cases
      // below show them from it and the toolkit's start-up is not counted.
      BenchPage<MyPublishedViewController> warm;
      warm.page->handlePageReply(replyOf(kPosters, 1), false);
      benchSettle(1500);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }, .done = [&] {
    server.stop();
    serving.join();
  }});
}
