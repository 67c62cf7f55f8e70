// A circle's feed with 10,000 loaded posts against 100: reloading the table
// and scrolling one screen must each fit in a 16.7 ms frame and cost the
// same at both sizes, with memory flat (cell widgets and peak resident
// memory as counters); the red points' lookup with 5,000 seen posts must add
// under 1 ms to a screen of rows. The page loads from a local host here.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <httplib.h>
#include <memory>
#include <thread>
#include <vector>

#include "BenchKit.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoViewController.h"
#include "HostConfig.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "SeenPostCache.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "Window.h"

namespace {

constexpr int kMembers = 50;

double feedPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Heap in use now (glibc's count of allocated bytes).
double feedHeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

QJsonObject feedBenchPost(int id) {
  return {{"ID", id},
          {"Title", QStringLiteral("帖子标题 %1").arg(id)},
          {"Content", QStringLiteral("这是第%1条帖子的内容，用来填满一行。").arg(id)},
          {"fbz_ID", QString::number(100000 + id % kMembers)},
          {"fbz_Name", QStringLiteral("会员%1").arg(id % kMembers)},
          {"createTime", "2026-11-01 10:00:00"},
          {"pl", id % 7},
          {"zan", id % 11}};
}

// The API host of the feed: pinned posts, one page of n posts, the members'
// avatars.
class FeedBenchHost : public BenchHttpHost {
 public:
  explicit FeedBenchHost(int posts) {
    QJsonArray data;
    for (int i = 0; i < posts; ++i) data.append(feedBenchPost(posts - i));
    page_ = QJsonDocument(QJsonObject{{"Result", 1}, {"Tags", "100231,#50,10000,Upload/c.png,144"}, {"Data", data}})
                .toJson(QJsonDocument::Compact)
                .toStdString();
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    png_ = png.toStdString();
    server_.Post("/API/GetMyCircleTopDataByID", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(R"({"Result":1,"Data":[{"ID":1,"Title":"置顶一"},{"ID":2,"Title":"置顶二"}]})",
                      "application/json; charset=utf-8");
    });
    server_.Post("/API/GetMyCircleTitles", [this](const httplib::Request &req, httplib::Response &res) {
      res.set_content(req.get_param_value("pageIndex") == "1" ? page_ : R"({"Result":1,"Data":[]})",
                      "application/json; charset=utf-8");
    });
    server_.Get(R"(/Upload/.*)", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(png_, "image/png");
    });
    listen();
  }
  ~FeedBenchHost() { stop(); }

 private:
  std::string page_, png_;
};

// A signed-in member with cached avatars for every author, and a fresh
// preferences store.
struct FeedBenchSession {
  QTemporaryDir dir;
  FeedBenchSession() {
    Preferences::setDataDirectory(dir.path());
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    for (int i = 0; i < kMembers; ++i)
      NSStringNow::saveUserImgURL(QStringLiteral("Upload/Head/%1.png").arg(100000 + i), QString::number(100000 + i));
  }
};

void settleFor(int ms) { benchSettle(ms); }

// The circle page pushed in a phone-sized window, its feed loaded.
struct LoadedFeed {
  FeedBenchHost host;
  ui::Window window;
  QPointer<CircleIntoViewController> page;
  // What the loaded page (its records, cells and pictures) holds, the host's
  // reply text left out.
  double pageMegabytes = 0;
  explicit LoadedFeed(int posts) : host(posts) {
    const double heapBefore = feedHeapMegabytes();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    auto *nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    page = CircleIntoViewController::initWIthCircle({{"ID", 301}, {"qName", "诚信圈"}});
    nav->pushViewController(page, false);
    benchAwait([this, posts] { return page && page->dataSource().size() >= posts; }, 20000, "the circle's posts");
    settleFor(300);  // the avatars of the first screen land
    ui::StatusHud::hideStatus();
    pageMegabytes = feedHeapMegabytes() - heapBefore;
  }
};

void BM_FeedReload(benchmark::State &state) {
  FeedBenchSession session;
  LoadedFeed feed(int(state.range(0)));
  ui::TableView *table = feed.page->tableView();
  for (auto _ : state) {
    table->reloadData();
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
  state.counters["posts"] = double(feed.page->dataSource().size());
  state.counters["cells"] = table->cellWidgetCount();
  state.counters["page_MB"] = feed.pageMegabytes;
  state.counters["peak_MB"] = feedPeakMegabytes();
}

void BM_FeedScrollOneScreen(benchmark::State &state) {
  FeedBenchSession session;
  LoadedFeed feed(int(state.range(0)));
  ui::TableView *table = feed.page->tableView();
  benchScroll(state, table, {.step = 40});
  state.counters["posts"] = double(feed.page->dataSource().size());
  state.counters["peak_MB"] = feedPeakMegabytes();
}

// A screen of post rows filled while the member has opened `entries` posts.
void BM_ScreenOfRowsWithSeenPosts(benchmark::State &state) {
  FeedBenchSession session;
  const int entries = int(state.range(0));
  QVariantList seen;
  for (int i = 0; i < entries; ++i) seen.append(feedBenchPost(i + 1).toVariantMap());
  Preferences::standard().setObject(SeenPostCache::key(), seen);
  constexpr int kScreenRows = 9;
  std::vector<std::unique_ptr<CircleIntoTableViewCell>> cells;
  QVariantList posts;
  for (int i = 0; i < kScreenRows; ++i) {
    cells.push_back(std::make_unique<CircleIntoTableViewCell>(ui::TableViewCell::CellStyle::Default, "cell"));
    posts.append(feedBenchPost(entries - i * 7).toVariantMap());
  }
  for (auto _ : state) {
    for (int i = 0; i < kScreenRows; ++i) cells[i]->setData(posts.at(i).toMap());
    benchmark::DoNotOptimize(cells.front()->redPoint()->isHidden());
  }
  state.counters["seen"] = entries;
}

const int kFeedLarge = benchSize(10000, 200);
const int kSeenLarge = benchSize(5000, 50);

}  // namespace

BENCHMARK(BM_FeedReload)->Arg(100)->Arg(kFeedLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedScrollOneScreen)->Arg(100)->Arg(kFeedLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenOfRowsWithSeenPosts)->Arg(1)->Arg(kSeenLarge)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
