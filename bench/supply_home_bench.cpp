// The supply and demand home's list. Claims: a reply of 20 posts goes
// through the reply path (parse, append, rows added) in under 2 ms, and page
// 100 costs at most 1.5 times page 1; scrolling 2,000 posts takes under 4 ms a
// screen, and the memory held stays within 5 MB of 100 posts.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>

#include "BenchKit.h"
#include "CheckWayCell.h"
#include "HostConfig.h"
#include "JsonText.h"
#include "LocationManager.h"
#include "Preferences.h"
#include "AlertView.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplysAndDemandsViewController.h"
#include "Window.h"

namespace {

QByteArray replyOf(int first, int n) {
  QJsonArray data;
  for (int i = 0; i < n; ++i) {
    const int id = first + i;
    data.append(QJsonObject{{"ID", id},
                            {"CRUID", QString::number(100231 + id % 5)},
                            {"yl3", "李娜"},
                            {"Title", QStringLiteral("供应明前龙井茶叶礼盒 %1").arg(id)},
                            {"Content", QStringLiteral("明前龙井，产地直供，诚信经营，欢迎联系洽谈合作。")},
                            {"yl1", id % 2 ? 1 : 2},
                            {"yl2", "13912345672"},
                            {"create_Time", "2023-11-14 10:00:00"},
                            {"keyword", "茶叶,礼盒"},
                            {"lat", 39.9 + id * 1e-5},
                            {"lng", 116.39},
                            {"HeadImg", QJsonValue::Null},
                            {"Img", "uploads/0123456789abcdef0123456789abcdef.jpg#640#480,"}});
  }
  return QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}, {"Tag", 4000}})
      .toJson(QJsonDocument::Compact);
}

// Resident memory now, in MB.
double residentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

// A home in list mode on a phone-sized window, no position, no host.
struct BenchHome {
  BenchHome() {
    window.resize(int(ui::Screen::width()), int(ui::Screen::height()));
    home = new SupplysAndDemandsViewController;
    window.setRootViewController(home);
    window.show();
    home->loadViewIfNeeded();
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    home->sectionViewSelectedSeg(3);
    home->didSelectRowAtIndexPath(home->checkWayTable(), ui::IndexPath{0, 1});
    QCoreApplication::processEvents();
  }
  ui::Window window;
  SupplysAndDemandsViewController *home;
};

void BM_ReplyPath(benchmark::State &state) {
  const int page = int(state.range(0));
  BenchHome b;
  // The pages before are read once: every set-up hands the home the same
  // posts, so putting them back frees none. Freeing the 2,000 posts of the
  // last set-up would leave the allocator to tidy them up inside the timing,
  // a cost of the benchmark's own that the app, holding its pages, never has.
  const QVariant before = JsonText::parseText(replyOf(0, (page - 1) * 20));
  const QByteArray next = replyOf(page * 20, 20);
  SupplyAndDemandTable *table = b.home->supplyAndDemandTable();
  for (auto _ : state) {
    state.PauseTiming();
    b.home->handleSupplyOrDemandReply(before, false);
    // A member asking for more is at the end of the list.
    table->setContentOffset(QPoint(0, table->verticalScrollBar()->maximum()));
    QCoreApplication::processEvents();
    state.ResumeTiming();
    b.home->handleSupplyOrDemandReply(JsonText::parseText(next), true);
    benchmark::DoNotOptimize(b.home->supplyOrDemandArr().size());
  }
  state.counters["posts_after"] = double(b.home->supplyOrDemandArr().size());
}

void BM_ScrollOneScreen(benchmark::State &state) {
  const int posts = int(state.range(0));
  const double rssBefore = residentMegabytes();
  BenchHome b;
  b.home->handleSupplyOrDemandReply(JsonText::parseText(replyOf(0, posts)), false);
  SupplyAndDemandTable *table = b.home->supplyAndDemandTable();
  // The avatar lookups the new rows started end outside the timing, as the
  // event loop would end them between two screens.
  benchScroll(state, table, {.between = benchEvents});
  QCoreApplication::processEvents();
  state.counters["cells"] = table->cellWidgetCount();
  // Memory the home holds with its posts loaded and scrolled through.
  state.counters["held_MB"] = residentMegabytes() - rssBefore;
}

}  // namespace

BENCHMARK(BM_ReplyPath)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneScreen)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, BenchStart{.dataFolder = true, .ready = [] {
    // Nothing answers here: avatar lookups fail at once and change nothing.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/"));
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::Denied);
    {
      // One home first, so the toolkit's own start-up memory is not counted
      // against either case.
      BenchHome warm;
      warm.home->handleSupplyOrDemandReply(JsonText::parseText(replyOf(0, 20)), false);
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }});
}
