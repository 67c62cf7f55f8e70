// The moments feed (圈友动态) with 10,000 loaded posts against 100, every post
// with pictures: scrolling one screen must fit in a 16.7 ms frame and cost
// the same at both sizes over the same rows (the first 60 posts, whose
// pictures all fit the shared memory cache of 48 MB), with memory flat
// (cell widgets, what the page holds a post, layouts kept and peak resident
// memory as counters); scrolling on into rows never shown
// (pictures fetched and decoded in the timed frames) is reported apart. A
// paging reply of 20 posts at 10,000 loaded must be handled within a frame:
// "app_ms" is the page's own part, "transport_ms" a bare request of the same
// page through the same client. The pages come from a local host here, which
// answers uncompressed JSON as the stand-in does. A drag of the window's
// corner (320 x 480 to 690 x 950 and back) over 100, 1,000 and 10,000 loaded
// posts must cost under two frames (33 ms) a step. Right after a resize to
// 690 x 950, while the rows out of sight still wait for their heights, at
// 1,000 and 10,000 posts: a drag (each 20-pixel move under 33 ms, the post
// under the finger kept), back from a post (its main-thread time under
// 33 ms, the post in sight kept) and the next page (the turn that takes it in
// under 33 ms of main-thread time, the post in sight kept).
//
// Every case starts in the same state: the pictures of earlier cases gone
// from memory and on their way no longer, its feed's window the key one and
// the screen that window's size. Over the same rows, each case
// first scrolls its rows once untimed, so that both sizes scroll rows whose
// pictures are in memory, and every timed screen lets whatever it asked for
// land before the next, untimed; "others_ms" is the CPU the other threads
// took during the timed part, a screen. Otherwise on two cores the
// downloads, decodes and synced disk writes of whichever case fetched more
// during its timed screens were what the figure measured (the first 100
// posts' pictures, 56 MB decoded, never all fitted the cache: every pass
// read them back from disk). Run the repetitions of the sizes interleaved
// (the default here), so that both meet the same load on a shared machine.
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
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <httplib.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchKit.h"
#include "HostConfig.h"
#include "ImageDiskCache.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "Screen.h"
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

// CPU milliseconds the process's threads other than the calling one have run.
double momentsOtherThreadsMs() {
  const QString self = QString::number(long(syscall(SYS_gettid)));
  const QDir tasks(QStringLiteral("/proc/self/task"));
  double ns = 0;
  for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (tid == self) continue;
    QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
    if (stat.open(QIODevice::ReadOnly)) ns += stat.readAll().split(' ').value(0).toDouble();
  }
  return ns / 1e6;
}

// Turns the event loop until every picture asked for has landed (from
// network, disk or memory), then once more for their paint. Waits without
// spinning: the decodes need the second core.
void momentsPicturesIn() {
  benchAwait([] { return RemoteImage::pendingDownloads() == 0; }, 20000, "the pictures downloaded");
  QApplication::processEvents();
}

// Nothing of an earlier case left to land or write, and its pictures gone
// from memory, so every case starts alike.
void momentsQuiet() {
  momentsPicturesIn();
  ImageDiskCache::shared().waitForDisk();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ImageDiskCache::shared().clearMemory();
}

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
      if (page <= 1) return res.set_content(first_, "application/json; charset=utf-8");
      QJsonArray more;
      for (int i = 0; i < 20; ++i) more.append(momentsPost(posts + page * 20 + i));
      res.set_content(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", more}}).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json; charset=utf-8");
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

// The rows scrolled at both sizes: about 300 pictures and 50 avatars of
// 160 x 160, 36 MB decoded, within the memory cache.
constexpr int kMomentsSameRows = 60;

void momentsSettle(int ms) { benchSettle(ms); }

struct LoadedMoments {
  QTemporaryDir dir;
  MomentsHost host;
  ui::Window window;
  QPointer<WXViewController> page;
  double pageMegabytes = 0;
  double pictureMegabytes = 0;
  explicit LoadedMoments(int posts) : host(posts) {
    momentsQuiet();
    enter();
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    LoginManager::sharedManager()->setIsOver(true);
    const double heapBefore = momentsHeapMegabytes();
    auto *nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    page = WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, "");
    nav->pushViewController(page, false);
    benchAwait([this, posts] { return page && page->postCount() >= posts && !page->isLoading(); }, 120000,
               "the feed's posts");
    momentsSettle(300);
    momentsPicturesIn();
    // The decoded pictures are the shared cache's, bounded by its own limit
    // rather than held a post: counted apart.
    pictureMegabytes = double(ImageDiskCache::shared().memoryCost()) / (1024.0 * 1024.0);
    pageMegabytes = momentsHeapMegabytes() - heapBefore - pictureMegabytes;
  }
  // This feed's host, data folder and window for what the app asks next.
  // Its window is the screen again: a case's own feed, made key and then
  // gone, left no key window and the screen at its last size, so this
  // window's resizes no longer reached the rows' width and growth.
  void enter() {
    Preferences::setDataDirectory(dir.path());
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    window.makeKeyWindow();
    ui::Screen::setSize(QSizeF(window.size()));
  }
};

// The feeds scrolled over the same rows, loaded once for all repetitions:
// a repetition then takes a second or two rather than the load of 10,000
// posts, so that the interleaved repetitions of the sizes meet the same
// spells of load on a shared machine.
std::map<int, std::unique_ptr<LoadedMoments>> &momentsKeptFeeds() {
  static std::map<int, std::unique_ptr<LoadedMoments>> feeds;
  return feeds;
}

LoadedMoments &momentsKeptFeed(int posts) {
  std::unique_ptr<LoadedMoments> &feed = momentsKeptFeeds()[posts];
  if (!feed) {
    feed = std::make_unique<LoadedMoments>(posts);
  } else {
    momentsQuiet();
    feed->enter();
  }
  return *feed;
}

// One untimed pass over the first `span` pixels a screen at a time, every
// screen's pictures landed and written, back at the top.
void momentsScrollThrough(ui::TableView *table, int span) {
  const int screen = table->viewport()->height();
  for (int y = 0; y < span; y += screen) {
    table->setContentOffset(QPoint(0, y));
    momentsPicturesIn();
  }
  table->setContentOffset(QPoint(0, 0));
  momentsPicturesIn();
  ImageDiskCache::shared().waitForDisk();
}

// range(1): 0 scrolls over the first 60 posts' rows at both sizes, their
// pictures in memory; 1 scrolls on through the whole feed, into rows whose
// pictures were never fetched, and lets them land in the timed frames as
// they would on a phone.
void BM_MomentsScrollOneScreen(benchmark::State &state) {
  const bool onward = state.range(1) != 0;
  std::unique_ptr<LoadedMoments> fresh;
  if (onward) fresh = std::make_unique<LoadedMoments>(int(state.range(0)));
  LoadedMoments &feed = onward ? *fresh : momentsKeptFeed(int(state.range(0)));
  ui::TableView *table = feed.page->mainTable();
  const int span = onward ? int(table->contentHeight())
                          : table->rectForRowAtIndexPath(ui::IndexPath{0, int(std::min<qsizetype>(kMomentsSameRows, feed.page->postCount())) - 1}).bottom();
  if (!onward) momentsScrollThrough(table, span);
  double othersMs = 0;
  double mark = momentsOtherThreadsMs();
  BenchScroll how{.step = 40, .span = span, .frame = benchEvents, .between = {}};
  if (!onward)
    how.between = [&] {
      othersMs += momentsOtherThreadsMs() - mark;
      momentsPicturesIn();
      mark = momentsOtherThreadsMs();
    };
  benchScroll(state, table, how);
  if (onward) othersMs = momentsOtherThreadsMs() - mark;
  state.counters["others_ms"] = othersMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["pictures_MB"] = feed.pictureMegabytes;
  state.counters["posts"] = double(feed.page->postCount());
  state.counters["cells"] = table->cellWidgetCount();
  state.counters["page_MB"] = feed.pageMegabytes;
  state.counters["KB_a_post"] = feed.pageMegabytes * 1024 / double(feed.page->postCount());
  state.counters["records_KB_a_post"] = double(feed.page->records().heldBytes()) / 1024 / double(feed.page->postCount());
  state.counters["layouts"] = double(feed.page->tableDataSource().keptLayouts());
  state.counters["models"] = double(feed.page->contentDataSource().heldModels());
  state.counters["peak_MB"] = momentsPeakMegabytes();
}

void BM_MomentsPagingReply(benchmark::State &state) {
  LoadedMoments feed(int(state.range(0)));
  WXViewController *page = feed.page;
  // The bare request of a later page through the same client: the part of a
  // paging reply that is transport rather than page.
  const double transport = benchTransportMs([](const std::function<void()> &done) {
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + WXViewController::kListPath, {{"PageIndex", "7"}}, [done](const QVariant &) { done(); },
        [done](const WebError &) { done(); });
  });
  QElapsedTimer wall;
  qint64 ns = 0;
  for (auto _ : state) {
    wall.start();
    const qsizetype before = page->postCount();
    page->tableViewLoadMoreData();
    while (page->isLoading() || page->postCount() == before)
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ns += wall.nsecsElapsed();
  }
  benchReportAppPart(state, ns, transport);
  state.counters["posts"] = double(page->postCount());
  state.counters["peak_MB"] = momentsPeakMegabytes();
}

// The member drags the window's corner from 320 x 480 to 690 x 950 and back
// over 圈友动态 with every post loaded; every step must fit two frames (33 ms).
void BM_MomentsResizeDrag(benchmark::State &state) {
  LoadedMoments &feed = momentsKeptFeed(int(state.range(0)));
  if (!feed.page || feed.page->postCount() < state.range(0)) {
    state.SkipWithError("the feed did not load every post");
    return;
  }
  const QSize rest = feed.window.size();
  benchResizeDrag(state, &feed.window, QSize(320, 480), QSize(690, 950), benchSize(10, 2));
  state.counters["posts"] = double(feed.page->postCount());
  feed.window.resize(rest);
  momentsSettle(300);
  momentsPicturesIn();
}

// The feed at 375 x 667 with its middle post (or `row`) at the top, 10
// pixels of it above, then taken to 690 x 950 in one step: the rows out of
// sight wait for their heights. Untimed.
void momentsWidenAt(LoadedMoments &feed, int row) {
  feed.window.resize(375, 667);
  momentsSettle(100);
  ui::TableView *table = feed.page->mainTable();
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, row}).top() + 10));
  momentsPicturesIn();
  feed.window.resize(690, 950);
  QCoreApplication::processEvents();
}

// The idle work left to end, untimed.
void momentsMeasured(WXViewController *page) {
  benchAwait([page] { return page->mainTable()->rowsToMeasure() == 0; }, 120000, "every row measured");
}

// Back at 375 x 667 with every row measured, untimed.
void momentsRest(LoadedMoments &feed) {
  feed.window.resize(375, 667);
  momentsMeasured(feed.page);
  momentsSettle(100);
  momentsPicturesIn();
}

// The post whose row lies at a viewport point, and how far into it.
std::pair<QString, int> momentsPostAt(WXViewController *page, QPoint at) {
  ui::TableView *table = page->mainTable();
  const int y = at.y() + table->contentOffset().y();
  const ui::IndexPath row = table->indexPathForRowAtPoint(QPoint(at.x(), y));
  return {page->records().idAt(row.row), y - table->rectForRowAtIndexPath(row).top()};
}

// The first post in sight and where its row's top is on screen.
std::pair<QString, int> momentsTopPost(WXViewController *page) {
  ui::TableView *table = page->mainTable();
  const ui::IndexPath first = table->indexPathsForVisibleRows().value(0);
  return {page->records().idAt(first.row), table->rectForRowAtIndexPath(first).top() - table->contentOffset().y()};
}

bool momentsSamePlace(const std::pair<QString, int> &a, const std::pair<QString, int> &b) {
  return a.first == b.first && std::abs(a.second - b.second) <= 1;
}

// The steps a case over a feed just resized times, in wall and in
// main-thread CPU time, and in how many of its runs the post in sight stayed.
struct MomentsSteps {
  std::vector<double> ms, cpu;
  int kept = 0, runs = 0;
  QElapsedTimer wall;
  double cpuStart = 0;

  void start() {
    wall.start();
    cpuStart = benchThreadCpuMs();
  }
  void stop() {
    ms.push_back(double(wall.nsecsElapsed()) / 1e6);
    cpu.push_back(benchThreadCpuMs() - cpuStart);
  }
  void ran(bool samePlace) {
    kept += samePlace ? 1 : 0;
    ++runs;
  }
  void report(benchmark::State &state, WXViewController *page) const {
    benchStepFigures(state, "", ms);
    benchStepFigures(state, "cpu_", cpu);
    state.counters["kept"] = double(kept) / std::max(1, runs);
    state.counters["posts"] = double(page->postCount());
  }
};

// A finger pressed at once after the resize and dragged down 20 pixels a
// move, a turn of the event loop after each (the idle work goes on between),
// 30 moves; a move is timed with its paint. Then the idle work ends and one
// more move: "kept" is 1 when the post under the finger stayed under it.
void BM_MomentsDragWhileMeasuring(benchmark::State &state) {
  LoadedMoments &feed = momentsKeptFeed(int(state.range(0)));
  WXViewController *page = feed.page;
  MomentsSteps steps;
  for (auto _ : state) {
    state.PauseTiming();
    momentsWidenAt(feed, int(page->postCount() / 2));
    QWidget *viewport = page->mainTable()->viewport();
    const QPoint press(2, viewport->height() / 2);
    const auto held = momentsPostAt(page, press);
    const auto send = [&](QEvent::Type type, QPoint at) {
      QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, press);
    state.ResumeTiming();
    int travel = 0;
    for (int move = 0; move < 30; ++move) {
      travel += 20;
      steps.start();
      send(QEvent::MouseMove, press + QPoint(0, travel));
      feed.window.repaint();
      steps.stop();
      QCoreApplication::processEvents();
    }
    state.PauseTiming();
    momentsMeasured(page);
    travel += 10;
    send(QEvent::MouseMove, press + QPoint(0, travel));
    steps.ran(momentsSamePlace(held, momentsPostAt(page, press + QPoint(0, travel))));
    send(QEvent::MouseButtonRelease, press + QPoint(0, travel));
    momentsRest(feed);
    state.ResumeTiming();
  }
  steps.report(state, page);
}

// A post pushed over the feed right after the resize, then back: the back
// (the pop, a turn of the event loop and a paint) is timed, in wall and in
// main-thread CPU time; "kept" is 1 when the feed shows the post it showed.
void BM_MomentsBackAfterResize(benchmark::State &state) {
  LoadedMoments &feed = momentsKeptFeed(int(state.range(0)));
  WXViewController *page = feed.page;
  ui::NavigationController *nav = page->navigationController();
  MomentsSteps steps;
  for (auto _ : state) {
    state.PauseTiming();
    momentsWidenAt(feed, int(page->postCount() / 2));
    const auto left = momentsTopPost(page);
    nav->pushViewController(new ui::ViewController, false);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    steps.start();
    nav->popViewController(false);
    QCoreApplication::processEvents();
    feed.window.repaint();
    steps.stop();
    state.PauseTiming();
    momentsMeasured(page);
    steps.ran(momentsSamePlace(left, momentsTopPost(page)));
    momentsRest(feed);
    state.ResumeTiming();
  }
  steps.report(state, page);
}

// The next page asked right after the resize, with row 40 at the top: the
// turn of the event loop in which the page's 20 posts land is timed, in wall
// and in main-thread CPU time (the wait for the host is not); "kept" is 1
// when the post in sight stayed where it was.
void BM_MomentsPageAfterResize(benchmark::State &state) {
  LoadedMoments feed(int(state.range(0)));
  WXViewController *page = feed.page;
  MomentsSteps steps;
  for (auto _ : state) {
    state.PauseTiming();
    momentsWidenAt(feed, 40);
    const auto before = momentsTopPost(page);
    const qsizetype posts = page->postCount();
    page->tableViewLoadMoreData();
    state.ResumeTiming();
    while (page->isLoading() || page->postCount() == posts) {
      steps.start();
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      if (page->postCount() != posts) {
        feed.window.repaint();
        steps.stop();
      }
    }
    state.PauseTiming();
    steps.ran(momentsSamePlace(before, momentsTopPost(page)));
    momentsRest(feed);
    state.ResumeTiming();
  }
  steps.report(state, page);
}

const int kMomentsLarge = benchSize(10000, 60);
const int kMomentsMiddle = benchSize(1000, 30);

}  // namespace

// The same 100 screens in every repetition at both sizes, and no sizing
// runs, each of which would load and scroll again.
BENCHMARK(BM_MomentsScrollOneScreen)
    ->Args({100, 0})
    ->Args({kMomentsLarge, 0})
    ->Iterations(benchIterations(100))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsScrollOneScreen)->Args({100, 1})->Args({kMomentsLarge, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsResizeDrag)
    ->Arg(100)
    ->Arg(kMomentsMiddle)
    ->Arg(kMomentsLarge)
    ->UseManualTime()
    ->Iterations(benchIterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsDragWhileMeasuring)
    ->Arg(kMomentsMiddle)
    ->Arg(kMomentsLarge)
    ->Iterations(benchIterations(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsBackAfterResize)
    ->Arg(kMomentsMiddle)
    ->Arg(kMomentsLarge)
    ->Iterations(benchIterations(10))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsPageAfterResize)
    ->Arg(kMomentsMiddle)
    ->Arg(kMomentsLarge)
    ->Iterations(benchIterations(10))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MomentsPagingReply)->Arg(100)->Arg(kMomentsLarge)->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() || benchOnce() ? 2 : 20);

int main(int argc, char **argv) {
  // The sizes' repetitions interleaved unless the command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  return benchMain(count, args.data(), {}, [] { momentsKeptFeeds().clear(); });
}
