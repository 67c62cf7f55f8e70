// The moments feed (圈友动态) with 10,000 loaded posts against 100, every post
// with pictures: scrolling one screen must fit in a 16.7 ms frame and cost
// the same at both sizes, with memory flat (cell widgets, the picture cache
// and peak resident memory as counters); a paging reply of 20 posts at
// 10,000 loaded must be handled within a frame (the local round trip
// included). The pages come from a local host here.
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
#include <atomic>
#include <httplib.h>
#include <thread>

#include "BenchKit.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "TableView.h"
#include "WXViewController.h"
#include "Window.h"

namespace {

double momentsPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double momentsHeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

QJsonObject momentsPost(int id) {
  QString imgs;
  for (int p = 0; p < 1 + id % 9; ++p) imgs += QStringLiteral("Upload/Moments/%1_%2.jpg,").arg(id).arg(p);
  const QString likers = QStringLiteral(R"([{"CRUID":"7","CRUName":"赵六"},{"CRUID":"8","CRUName":"孙七"}])");
  return {{"ID", id},
          {"Content", QStringLiteral("第%1条动态：诚信经营，欢迎来坐坐。电话13812345678，www.example.com").arg(id)},
          {"Imgs", imgs},
          {"HeadImg", QStringLiteral("Upload/Head/%1.jpg").arg(id % 50)},
          {"fbz_ID", QString::number(100000 + id % 50)},
          {"fbz_Name", QStringLiteral("会员%1").arg(id % 50)},
          {"Time", "2026-12-13 09:10"},
          {"Addresss", "北京市"},
          {"qxState", 1},
          {"Despise", id % 7},
          {"yl0", id % 2 ? likers : QStringLiteral("[]")},
          {"yl9", "[]"},
          {"yl13", "[]"},
          {"yl11", 1 + id % 2},
          {"yl7", R"({"goldMedalNum": 1, "a": "{\"ybp_tj_total\": 650}"})"}};
}

// Page 1 holds n posts, every later page 20 new ones.
class MomentsHost : public BenchHttpHost {
 public:
  explicit MomentsHost(int posts) {
    QJsonArray data;
    for (int i = 0; i < posts; ++i) data.append(momentsPost(posts - i));
    first_ = QJsonDocument(QJsonObject{{"Result", 1}, {"Data", data}}).toJson(QJsonDocument::Compact).toStdString();
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    jpg_ = jpg.toStdString();
    server_.Post("/api/ViewData/GetSincerityRings_All", [this, posts](const httplib::Request &req, httplib::Response &res) {
      const int page = std::stoi(req.get_param_value("PageIndex"));
      if (page <= 1) return res.set_content(first_, "application/json");
      QJsonArray more;
      for (int i = 0; i < 20; ++i) more.append(momentsPost(posts + page * 20 + i));
      res.set_content(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", more}}).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json");
    });
    server_.Get(R"(/Upload/.*)", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(jpg_, "image/jpeg");
    });
    // A kept-alive connection would hold the stop for its whole time-out.
    server_.set_keep_alive_timeout(1);
    listen();
  }
  ~MomentsHost() { stop(); }

 private:
  std::string first_, jpg_;
};

void momentsSettle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct LoadedMoments {
  QTemporaryDir dir;
  MomentsHost host;
  ui::Window window;
  QPointer<WXViewController> page;
  double pageMegabytes = 0;
  explicit LoadedMoments(int posts) : host(posts) {
    Preferences::setDataDirectory(dir.path());
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    LoginManager::sharedManager()->setIsOver(true);
    const double heapBefore = momentsHeapMegabytes();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    auto *nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    page = WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, "");
    nav->pushViewController(page, false);
    QElapsedTimer t;
    t.start();
    while (page && (page->dataSource().size() < posts || page->isLoading()) && t.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    momentsSettle(300);
    pageMegabytes = momentsHeapMegabytes() - heapBefore;
  }
};

void BM_MomentsScrollOneScreen(benchmark::State &state) {
  LoadedMoments feed(int(state.range(0)));
  ui::TableView *table = feed.page->mainTable();
  const int screen = table->viewport()->height();
  const int max = std::max(1, int(table->contentHeight()) - screen);
  int y = 0;
  for (auto _ : state) {
    for (int step = 0; step < screen; step += 40) {
      y = (y + 40) % max;
      table->setContentOffset(QPoint(0, y));
    }
    // The pictures of the rows scrolled to land as they would on a phone.
    QApplication::processEvents();
    benchmark::DoNotOptimize(table->indexPathsForVisibleRows().size());
  }
  state.counters["posts"] = double(feed.page->dataSource().size());
  state.counters["cells"] = table->cellWidgetCount();
  state.counters["page_MB"] = feed.pageMegabytes;
  state.counters["peak_MB"] = momentsPeakMegabytes();
}

void BM_MomentsPagingReply(benchmark::State &state) {
  LoadedMoments feed(int(state.range(0)));
  WXViewController *page = feed.page;
  for (auto _ : state) {
    const qsizetype before = page->dataSource().size();
    page->tableViewLoadMoreData();
    while (page->isLoading() || page->dataSource().size() == before)
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  state.counters["posts"] = double(page->dataSource().size());
  state.counters["peak_MB"] = momentsPeakMegabytes();
}

const int kMomentsLarge = benchSize(10000, 60);

}  // namespace

BENCHMARK(BM_MomentsScrollOneScreen)->Arg(100)->Arg(kMomentsLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsPagingReply)->Arg(100)->Arg(kMomentsLarge)->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 2 : 20);

int main(int argc, char **argv) { return benchMain(argc, argv); }
