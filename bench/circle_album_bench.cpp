// A circle album of 1,000 posts of nine pictures against 10, and 1,000
// notices against 10: reloading the grid over every section, one screen of
// scrolling (pictures asked for as their cells show), and the notices'
// heights (measured once as a page arrives) must each fit in a 16.7 ms
// frame, with the cell and header widgets flat and the heap's growth as a
// counter. The pages come from a local host, 10 posts or notices a page.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <httplib.h>
#include <thread>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "NoticePublishCell.h"
#include "NoticesViewController.h"
#include "PicturesViewController.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "Window.h"

namespace {

// Both handlers cut their data by this size and take pageIndex as counting from 1: pageIndex 3
// starts at item 20 and ends at item 29.
constexpr int kAlbumBenchPage = 10;

// Counts the bytes in blocks now handed out by malloc, so memory it keeps for reuse is left out.
// Blocks large enough for malloc to map on their own are not in this figure either; glibc reports
// them in hblkhd.
double albumHeapMegabytes() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Encoded once per host and served for every picture request, so no encoding runs while scrolling
// is timed. The 200 x 200 size agrees with the #200#200 suffix the album handler puts on each
// path.
QByteArray albumPicture() {
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(QColor(120, 160, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 80);
  return bytes;
}

// Pages of posts with nine pictures and of notices, and the pictures.
class AlbumBenchHost {
 public:
  // The handlers hold this and run on the server's own threads. They need no lock because count_
  // and picture_ are set before the server thread starts and only read afterwards.
  explicit AlbumBenchHost(int count) : count_(count), picture_(albumPicture()) {
    const auto album = [this](const httplib::Request &req, httplib::Response &res) {
      QJsonArray data;
      const int first = (std::stoi(req.get_param_value("pageIndex")) - 1) * kAlbumBenchPage;
      // The count_ bound cuts the last page short, and a page past the end answers with an empty
      // Data array instead of an error. With count_ 10, pageIndex 2 starts at 10 and returns
      // nothing.
      for (int i = first; i < first + kAlbumBenchPage && i < count_; ++i) {
        QStringList field;
        for (int p = 0; p < 9; ++p) field << QStringLiteral("Upload/p%1_%2.jpg#200#200").arg(i).arg(p);
        data.append(QJsonObject{{"ID", i + 1}, {"Imgs", field.join(',')}, {"createTime", "2026-12-01 10:00:00"}});
      }
      res.set_content(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", data}}).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json; charset=utf-8");
    };
    const auto notices = [this](const httplib::Request &req, httplib::Response &res) {
      QJsonArray data;
      const int first = (std::stoi(req.get_param_value("pageIndex")) - 1) * kAlbumBenchPage;
      // The notices vary so that their heights do too: in the first ten, i = 0, 3, 6 and 9 have a
      // null yl1 while the other six carry a picture path, and only i = 0 has tType 2.
      for (int i = first; i < first + kAlbumBenchPage && i < count_; ++i)
        data.append(QJsonObject{{"ID", i + 1},
                                {"Title", QStringLiteral("公告%1").arg(i)},
                                {"Content", QStringLiteral("本周六下午两点举行线下交流会，欢迎报名参加。\n请提前回复。\n第三行\n第四行")},
                                {"yl1", i % 3 ? QJsonValue("Upload/n.jpg#600#300") : QJsonValue(QJsonValue::Null)},
                                {"tType", i % 10 ? 1 : 2},
                                {"PublisherName", "张伟"},
                                {"PublisherTime", "2026-12-10 09:30:00"}});
      res.set_content(QJsonDocument(QJsonObject{{"Data", data}}).toJson(QJsonDocument::Compact).toStdString(),
                      "application/json; charset=utf-8");
    };
    // The API host is set with a trailing slash, so a request path that starts with its own slash
    // arrives with two. The server matches the path as sent, hence a route for each spelling.
    for (const char *p : {"/API/GetMyCircleImages", "//API/GetMyCircleImages"}) server_.Post(p, album);
    for (const char *p : {"/API/GetMyCircleNotices", "//API/GetMyCircleNotices"}) server_.Post(p, notices);
    server_.Get(R"(/Upload/.*)", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content(picture_.constData(), size_t(picture_.size()), "image/jpeg");
    });
    // Binding happens here rather than on the thread, so port() is already valid when the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return; without it the join would wait forever, and destroying
  // a thread still joinable would end the process.
  ~AlbumBenchHost() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int count_;
  QByteArray picture_;
  int port_ = 0;
};

// The page pushed in a phone-sized window with every page loaded.
struct LoadedPages {
  // Members are destroyed in reverse order, so the window goes before the host that answers its
  // pages, and the temporary directory goes last.
  QTemporaryDir dir;
  AlbumBenchHost host;
  ui::Window window;
  ui::NavigationController *nav = nullptr;
  double heapMegabytes = 0;

  explicit LoadedPages(int count) : host(count) {
    // The directory is switched before clear(), so the clearing and the user record that follows
    // apply to the temporary preferences. The API host must likewise be set before a page is
    // pushed and sends its first request.
    Preferences::setDataDirectory(dir.path());
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    window.resize(320, 568);
    nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
  }

  // Asking for more posts than the host was built with would wait for a page that never grows; the
  // benchmarks pass the same range to both.
  PicturesViewController *album(int posts) {
    // Taken before the page exists, so the growth covers the page itself, its data and whatever
    // the in-process host still holds.
    const double before = albumHeapMegabytes();
    auto *page = new PicturesViewController;
    page->setCircleId("302");
    nav->pushViewController(page, false);
    benchAwait([&] { return !page->picturesMutableArr().isEmpty(); }, 30000, "the album's first page");
    while (page->picturesMutableArr().size() < posts) {
      // The size is read before the request, so the wait ends only on rows this request added. For
      // 1,000 posts the loop runs 99 times after the first page; for 10 it does not run.
      const qsizetype had = page->picturesMutableArr().size();
      PullRefresh::endPullUp(page->picturesCollectionView());
      page->requestPicturesIsLoadMore(true);
      benchAwait([&] { return page->picturesMutableArr().size() > had; }, 30000, "the album's next page");
    }
    heapMegabytes = albumHeapMegabytes() - before;
    return page;
  }

  // Loads page by page as album() does, but leaves heapMegabytes at 0.
  NoticesViewController *notices(int count) {
    auto *page = new NoticesViewController;
    page->setCircleId("302");
    nav->pushViewController(page, false);
    benchAwait([&] { return !page->noticeArray().isEmpty(); }, 30000, "the notices' first page");
    while (page->noticeArray().size() < count) {
      const qsizetype had = page->noticeArray().size();
      PullRefresh::endPullUp(page->noticeTable());
      page->requestNoticeArrayIsLoadMore(true);
      benchAwait([&] { return page->noticeArray().size() > had; }, 30000, "the notices' next page");
    }
    return page;
  }
};

// The grid reloading over every section, as each page of posts arrives.
void BM_AlbumReload(benchmark::State &state) {
  LoadedPages pages(int(state.range(0)));
  PicturesViewController *page = pages.album(int(state.range(0)));
  ui::CollectionView *grid = page->picturesCollectionView();
  for (auto _ : state) {
    grid->reloadData();
    benchmark::DoNotOptimize(grid->visibleCells().size());
  }
  state.counters["sections"] = double(grid->numberOfSections());
  state.counters["heap_MB"] = pages.heapMegabytes;
}

// One screen of scrolling: each step moves a screen down, wrapping at the end.
void BM_AlbumScrollScreen(benchmark::State &state) {
  LoadedPages pages(int(state.range(0)));
  PicturesViewController *page = pages.album(int(state.range(0)));
  ui::CollectionView *grid = page->picturesCollectionView();
  benchScroll(state, grid);
  QApplication::processEvents();
  state.counters["cell_widgets"] = double(grid->cellWidgetCount());
  state.counters["header_widgets"] = double(grid->headerWidgetCount());
  // This is the whole heap in use at the end, unlike the reload benchmark's heap_MB, which is the
  // growth from loading the album.
  state.counters["heap_MB"] = albumHeapMegabytes();
}

// A page of ten notices measured as it arrives, and one screen of scrolling.
void BM_NoticeHeightsOfAPage(benchmark::State &state) {
  LoadedPages pages(int(state.range(0)));
  NoticesViewController *page = pages.notices(int(state.range(0)));
  // The same ten notices are measured whatever the total, so the two sizes should take about equal
  // time. One iteration is all ten heights.
  QVariantList ten = page->noticeArray().mid(0, 10);
  const double width = page->noticeTable()->viewport()->width();
  for (auto _ : state)
    for (const QVariant &v : ten) benchmark::DoNotOptimize(NoticePublishCell::heightForNotice(v.toMap(), 0, width));
  state.counters["notices"] = double(page->noticeArray().size());
}

void BM_NoticeScrollScreen(benchmark::State &state) {
  LoadedPages pages(int(state.range(0)));
  NoticesViewController *page = pages.notices(int(state.range(0)));
  ui::TableView *table = page->noticeTable();
  benchScroll(state, table);
  state.counters["notices"] = double(page->noticeArray().size());
}

const int kSmall = 10;
// The smaller size still makes two pages, so the loading loop runs once. Both constants must stay
// above the registrations, which read them during static initialization in order of definition.
const int kLarge = benchSize(1000, 20);

}  // namespace

// A fixed iteration count spares the library's trial runs, each of which would call the function
// again and reload every page.
BENCHMARK(BM_AlbumReload)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(50));
BENCHMARK(BM_AlbumScrollScreen)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(200));
BENCHMARK(BM_NoticeHeightsOfAPage)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(50));
BENCHMARK(BM_NoticeScrollScreen)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(200));

int main(int argc, char **argv) { return benchMain(argc, argv); }
