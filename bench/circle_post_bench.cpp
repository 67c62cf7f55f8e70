// A circle post's detail with 1,000 comment floors of three replies each
// against 10: opening it, the reload after a page of floors arrives and one
// screen of scrolling must each fit in a 16.7 ms frame on the main thread,
// every row measured once when it arrives (rows_measured), and the cell
// widgets flat (the page's heap as a counter: the records themselves grow
// with the floors). The floors are paged in from a local host, 10 a page.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <httplib.h>
#include <memory>
#include <thread>

#include "BenchKit.h"
#include "CengPLCell.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "LouPLCell.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "Window.h"

namespace {

constexpr int kPageSize = 10;

double postPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

double postHeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

QJsonObject benchComment(int id, int writer, const QString &text, const QJsonArray &replies = {}) {
  return {{"ID", id},
          {"DiscussCRUID", QString::number(100000 + writer % 50)},
          {"DiscussCRUName", QStringLiteral("会员%1").arg(writer % 50)},
          {"byDiscussCRUName", QStringLiteral("会员%1").arg((writer + 1) % 50)},
          {"discussContent", text},
          {"createTime", "2026-11-02 09:30:00"},
          {"zipl", replies}};
}

QJsonObject benchFloor(int n) {
  QJsonArray replies;
  for (int r = 0; r < 3; ++r)
    replies.append(benchComment(n * 10 + r + 1, n + r + 1, QStringLiteral("第%1楼的第%2条回复，说得在理。").arg(n).arg(r + 1)));
  return benchComment(n * 10, n, QStringLiteral("第%1楼：这是一条评论，长短和平常的差不多，换个行看看。").arg(n), replies);
}

// The post host: the post with its first page of floors, then pages of ten
// up to `floors`.
class PostBenchHost : public BenchHttpHost {
 public:
  explicit PostBenchHost(int floors) : floors_(floors) {
    server_.Post("/API/GetSincerityRingByID", [this](const httplib::Request &, httplib::Response &res) {
      QJsonObject post{{"ID", 3023},           {"Title", "一个热闹的帖子"}, {"Content", "说说踩过的坑。"},
                       {"fbz_ID", "100264"},   {"fbz_Name", "刘洋"},       {"createTime", "2026-11-27 10:07:00"},
                       {"Imgs", ""},           {"Addresss", "北京市朝阳区"}, {"Count", 12},
                       {"yl3", "诚信圈·北京"}, {"IsCurrentZan", false},     {"discuss", page(1)}};
      res.set_content(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", post}}).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json; charset=utf-8");
    });
    const auto pages = [this](const httplib::Request &req, httplib::Response &res) {
      const int index = std::stoi(req.get_param_value("pageIndex"));
      res.set_content(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", QJsonObject{{"discuss", page(index)}}}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString(),
                      "application/json; charset=utf-8");
    };
    server_.Post("/API/GetSincerityRingByID_GetPages", pages);
    server_.Post("//API/GetSincerityRingByID_GetPages", pages);
    listen();
  }
  ~PostBenchHost() { stop(); }

 private:
  QJsonArray page(int index) const {
    QJsonArray out;
    const int first = (index - 1) * kPageSize;
    for (int i = first; i < first + kPageSize && i < floors_; ++i) out.append(benchFloor(i + 1));
    return out;
  }

  int floors_;
};

struct PostBenchSession {
  QTemporaryDir dir;
  PostBenchSession() {
    Preferences::setDataDirectory(dir.path());
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
  }
};

// The detail pushed in a phone-sized window with all its floors loaded.
struct LoadedPost {
  PostBenchHost host;
  ui::Window window;
  ui::NavigationController *nav = nullptr;
  QPointer<CircleShuoShuoDetailAndPLViewController> page;
  double pageMegabytes = 0;

  explicit LoadedPost(int floors) : host(floors) {
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    const double heapBefore = postHeapMegabytes();
    page = open();
    while (page && page->PLMutableArray().size() < floors) {
      const qsizetype before = page->PLMutableArray().size();
      page->requestMorePLByIndexPage();
      benchAwait([&] { return page->PLMutableArray().size() > before; }, 20000, "the post's next floors");
    }
    ui::StatusHud::hideStatus();
    pageMegabytes = postHeapMegabytes() - heapBefore;
  }

  CircleShuoShuoDetailAndPLViewController *open() {
    auto *p = new CircleShuoShuoDetailAndPLViewController;
    p->setShuoShuoId("3023");
    nav->pushViewController(p, false);
    benchAwait([&] { return !p->PLMutableArray().isEmpty(); }, 20000, "the post's floors");
    return p;
  }
};

QVariant parsed(const QJsonObject &reply) { return reply.toVariantMap(); }

QJsonObject loadReply() {
  QJsonArray floors;
  for (int i = 0; i < kPageSize; ++i) floors.append(benchFloor(i + 1));
  QJsonObject post{{"ID", 3023},         {"Title", "一个热闹的帖子"}, {"Content", "说说踩过的坑。"},
                   {"fbz_ID", "100264"}, {"fbz_Name", "刘洋"},       {"Addresss", "北京市朝阳区"},
                   {"Count", 12},        {"IsCurrentZan", false},    {"discuss", floors}};
  return {{"Result", 1}, {"Data", post}};
}

// Opening on the main thread: the page pushed, its first page of floors
// measured and laid out (the host's round trip left out).
void BM_PostOpen(benchmark::State &state) {
  PostBenchSession session;
  LoadedPost post(int(state.range(0)));
  const QVariant reply = parsed(loadReply());
  for (auto _ : state) {
    auto *p = new CircleShuoShuoDetailAndPLViewController;
    p->setShuoShuoId("3023");
    post.nav->pushViewController(p, false);
    p->handleLoad(reply);
    benchmark::DoNotOptimize(p->shuoShuoTable()->visibleCells().size());
    state.PauseTiming();
    post.nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["floors_behind"] = double(post.page->PLMutableArray().size());
}

// What a page of floors arriving costs the table: its rows are measured
// once, then the table reloads over every floor.
void BM_ReloadWithFloors(benchmark::State &state) {
  PostBenchSession session;
  LoadedPost post(int(state.range(0)));
  ui::TableView *table = post.page->shuoShuoTable();
  const qint64 measured = post.page->rowMeasurements();
  for (auto _ : state) {
    table->reloadData();
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
  state.counters["floors"] = double(post.page->PLMutableArray().size());
  state.counters["rows_measured"] = double(post.page->rowMeasurements());
  state.counters["remeasured"] = double(post.page->rowMeasurements() - measured);
  state.counters["cells"] = table->cellWidgetCount();
  state.counters["page_MB"] = post.pageMegabytes;
  state.counters["peak_MB"] = postPeakMegabytes();
}

// A page of ten floors arriving on the main thread: measured once, then the
// table reloads over every floor.
void BM_NextPageArrives(benchmark::State &state) {
  PostBenchSession session;
  LoadedPost post(int(state.range(0)));
  QJsonArray floors;
  for (int i = 0; i < kPageSize; ++i) floors.append(benchFloor(100000 + i));
  const QVariant reply = parsed(QJsonObject{{"Result", 1}, {"Data", QJsonObject{{"discuss", floors}}}});
  const qint64 measured = post.page->rowMeasurements();
  for (auto _ : state) post.page->handleMoreFloors(reply);
  state.counters["floors"] = double(post.page->PLMutableArray().size());
  state.counters["rows_measured_per_page"] =
      double(post.page->rowMeasurements() - measured) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["cells"] = post.page->shuoShuoTable()->cellWidgetCount();
}

void BM_ScrollOneScreen(benchmark::State &state) {
  PostBenchSession session;
  LoadedPost post(int(state.range(0)));
  ui::TableView *table = post.page->shuoShuoTable();
  benchScroll(state, table, {.step = 40});
  state.counters["floors"] = double(post.page->PLMutableArray().size());
  state.counters["peak_MB"] = postPeakMegabytes();
}

// One floor of three replies measured as it arrives.
void BM_MeasureFloor(benchmark::State &state) {
  const QVariantMap floor = benchFloor(7).toVariantMap();
  const QVariantList replies = floor.value("zipl").toList();
  for (auto _ : state) {
    double h = LouPLCell::heightForFloor(floor, 375);
    for (const QVariant &r : replies) h += CengPLCell::heightForReply(r.toMap(), "100264", "100007", 375);
    benchmark::DoNotOptimize(h);
  }
}

const int kFloorsLarge = benchSize(1000, 30);

}  // namespace

BENCHMARK(BM_MeasureFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostOpen)->Arg(10)->Arg(kFloorsLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadWithFloors)->Arg(10)->Arg(kFloorsLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPageArrives)->Arg(10)->Arg(kFloorsLarge)->Iterations(benchIterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Arg(10)->Arg(kFloorsLarge)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
