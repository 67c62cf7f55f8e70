// A circle of 500 members, the group maximum, on a loopback host. Claims: the
// member list is loaded, sorted and shown within a 16.7 ms frame, a screen
// of its scrolling within a frame, and the information page rebuilt from a
// 500-member "yl4" within a frame, with the same reply and after a member
// left (the reload member management asks for); memory held stays flat
// against 10 members.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTemporaryDir>
#include <httplib.h>
#include <malloc.h>
#include <atomic>
#include <memory>
#include <thread>

#include "ApiHttpClient.h"
#include "CircleDetailViewController.h"
#include "EditCircleViewController.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "Window.h"

namespace {

QJsonArray benchMembers(int n, bool detail) {
  QJsonArray list;
  for (int i = 0; i < n; ++i) {
    const int yl = i == n / 2 ? 3 : i % 7 == 0 ? 2 : 1;
    QJsonObject m{{"cruid", QString::number(200000 + i)}, {"yl", yl}};
    if (detail) {
      m.insert("yl4", QStringLiteral("成员%1").arg(i));
      m.insert("yl5", QJsonValue::Null);
    } else {
      m.insert("yl3", QStringLiteral("成员%1").arg(i));
    }
    list.append(m);
  }
  return list;
}

// The API host: the member list and the detail of a circle of `size` members.
class BenchHost {
 public:
  BenchHost() {
    server_.Post("/API/MyCirclesAction", [this](const httplib::Request &, httplib::Response &res) {
      const QJsonObject o{{"Result", 1}, {"Data", benchMembers(size_, false)}};
      res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    });
    server_.Post(R"(/+api/ViewData/GetMyCircleDetailsByID)", [this](const httplib::Request &, httplib::Response &res) {
      const QJsonObject data{{"ID", 302}, {"qName", "北京创业交流"}, {"qzID", 100302}, {"bq", "创业,交流"},
                             {"remark", "简介"}, {"cruid", "200000"}, {"y", size_.load()}, {"yl7", 0}, {"isSearchName", 1},
                             {"yl4", QString::fromUtf8(QJsonDocument(benchMembers(size_, true)).toJson(QJsonDocument::Compact))}};
      const QJsonObject o{{"Result", 1}, {"Data", data}};
      res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    });
    // Avatar lookups and anything else: refused, the placeholders stay.
    server_.Post(R"(/.*)", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(R"({"Result":0,"Message":""})", "application/json; charset=utf-8");
    });
    // As the stand-in: a reply's body does not wait for the acknowledgement of its headers.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~BenchHost() {
    server_.stop();
    thread_.join();
  }
  void setSize(int n) { size_ = n; }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> size_{500};
};

[[nodiscard]] bool pumpUntil(const std::function<bool()> &done) { return benchSpin(done, 5000); }

double residentMegabytes() {
  malloc_trim(0);
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

struct BenchPage {
  BenchPage() {
    window = std::make_unique<ui::Window>();
    window->resize(375, 667);
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *nav;
};

BenchHost &host() {
  static BenchHost h;
  return h;
}

void setUpSession() {
  SessionStore::setUserInfoRecord({{"cruID", "200000"}});
  HostConfig::setApiHost(host().base());
}

// The sort alone: the exchange sort over 500 records.
void BM_SortMembers(benchmark::State &state) {
  const QVariantList members = benchMembers(int(state.range(0)), false).toVariantList();
  for (auto _ : state) {
    QVariantList copy = members;
    CircleDetailViewController::sortMembers(copy);
    benchmark::DoNotOptimize(copy);
  }
}

// The bare request of the member list through the same client: the part of
// "loaded and shown" that is transport (the loopback host included).
double membersTransportMs() {
  return benchTransportMs([](const std::function<void()> &done) {
    ApiHttpClient::sharedClient()->POST(host().base() + "API/MyCirclesAction", QVariantMap{{"mcid", "302"}, {"type", "5"}},
                                        [done](const QVariant &, const WebResponse &, const WebError &) { done(); });
  });
}

// Handling the list reply: parse, sort and lay out the first screen, with
// the loopback round trip; "app_ms" is the time less "transport_ms", the
// bare request of the same reply.
void BM_MemberListLoadedAndShown(benchmark::State &state) {
  setUpSession();
  host().setSize(int(state.range(0)));
  BenchPage screen;
  const double transport = membersTransportMs();
  QElapsedTimer wall;
  qint64 ns = 0;
  for (auto _ : state) {
    wall.start();
    auto *page = CircleDetailViewController::initWithData({{"ID", 302}, {"qName", "圈子"}}, true);
    screen.nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    if (!pumpUntil([&] { return page->dataSource().size() == state.range(0); })) state.SkipWithError("no list");
    page->tableView()->grab();
    ns += wall.nsecsElapsed();
    state.PauseTiming();
    screen.nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  benchReportAppPart(state, ns, transport);
}

void BM_MemberListScrollScreen(benchmark::State &state) {
  setUpSession();
  host().setSize(int(state.range(0)));
  BenchPage screen;
  auto *page = CircleDetailViewController::initWithData({{"ID", 302}, {"qName", "圈子"}}, true);
  screen.nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  if (!pumpUntil([&] { return page->dataSource().size() == state.range(0); })) state.SkipWithError("no list");
  const double before = residentMegabytes();
  ui::TableView *table = page->tableView();
  benchScroll(state, table, {.span = int(60 * state.range(0)), .frame = [table] { table->grab(); },
                             // What the event loop does between two frames.
                             .between = [] {
                               QCoreApplication::processEvents();
                               QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                             }});
  state.counters["heldMB"] = residentMegabytes() - before;
}

void BM_InfoPageRebuilt(benchmark::State &state) {
  setUpSession();
  host().setSize(int(state.range(0)));
  BenchPage screen;
  EditCircleViewController *page = EditCircleViewController::initWithCircleID("302");
  screen.nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  if (!pumpUntil([&] { return page->scrollView() && !page->dataSource().isEmpty(); })) state.SkipWithError("no page");
  const double before = residentMegabytes();
  for (auto _ : state) {
    page->readState();
    page->initUI();
    page->scrollView()->grab();
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["heldMB"] = residentMegabytes() - before;
}

// The reload after a member left: every other build one member fewer (the
// count and the strip change), and the old widgets' deletion counted too.
void BM_InfoPageRebuiltAfterAChange(benchmark::State &state) {
  setUpSession();
  const int n = int(state.range(0));
  host().setSize(n);
  BenchPage screen;
  EditCircleViewController *page = EditCircleViewController::initWithCircleID("302");
  screen.nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  if (!pumpUntil([&] { return page->scrollView() && !page->dataSource().isEmpty(); })) state.SkipWithError("no page");
  QVariantMap infos[2] = {page->info(), page->info()};
  const QJsonArray fewer = [&] {
    QJsonArray list = benchMembers(n, true);
    list.removeAt(1);
    return list;
  }();
  infos[1].insert("yl4", QString::fromUtf8(QJsonDocument(fewer).toJson(QJsonDocument::Compact)));
  infos[1].insert("y", n - 1);
  const double before = residentMegabytes();
  int i = 0;
  for (auto _ : state) {
    page->setInfo(infos[++i % 2]);
    page->readState();
    page->initUI();
    page->scrollView()->grab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["heldMB"] = residentMegabytes() - before;
}

}  // namespace

BENCHMARK(BM_SortMembers)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberListLoadedAndShown)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(30));
BENCHMARK(BM_MemberListScrollScreen)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(100));
BENCHMARK(BM_InfoPageRebuilt)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(30));
BENCHMARK(BM_InfoPageRebuiltAfterAChange)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(30));

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.dataFolder = true}); }
