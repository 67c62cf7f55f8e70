// The post page with a heavy post: 2,000 comments and 500 likers. Claims:
// the first screen is laid out and painted under 50 ms after the reply
// (parse, lists, reload, paint); a screen scrolled costs under 4 ms; the
// peak resident memory is reported.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "BenchKit.h"
#include "HostConfig.h"
#include "JsonText.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplyDetailViewController.h"
#include "Window.h"

namespace {

// Returns the whole reply as JSON bytes rather than a ready map, so a benchmark that takes it
// through JsonText pays for the parse as well. The ids come from the loop counters, so two calls
// with the same sizes give the same posts, likers and comments.
QByteArray heavyDetailReply(int comments, int likers) {
  QJsonArray zan, discuss;
  // Liker ids run from 200000 up and commenter ids from 300000 to 300039, so with 500 likers the
  // two ranges never meet.
  for (int i = 0; i < likers; ++i)
    zan.append(QJsonObject{{"CRUID", QString::number(200000 + i)}, {"CRUName", QStringLiteral("会员%1").arg(i)}});
  for (int i = 0; i < comments; ++i) {
    // Every third comment, starting with the second, answers commenter 300001: of 2,000 comments,
    // those at 1, 4, 7 up to 1999, which makes 667. The others carry empty by-names, so the table
    // gets both kinds of row.
    const bool reply = i % 3 == 1;
    discuss.append(QJsonObject{{"ID", i},
                               {"DiscussCRUID", QString::number(300000 + i % 40)},
                               {"DiscussCRUName", QStringLiteral("评论者%1").arg(i % 40)},
                               {"byDiscussCRUID", reply ? QStringLiteral("300001") : QString()},
                               {"byDiscussCRUName", reply ? QStringLiteral("评论者1") : QString()},
                               {"discussContent", QStringLiteral("价格可以再商量吗？我们需要一批长期合作的货源，第%1条。").arg(i)}});
  }
  // ID and yl1 match the dictionary BenchDetail gives the page before the reply arrives.
  QJsonObject post{{"ID", 5039},
                   {"CRUID", "100264"},
                   {"yl3", "刘洋"},
                   {"yl1", 1},
                   {"yl2", "15012345673"},
                   {"sex", 1},
                   {"Content", QStringLiteral("提供家政保洁，诚信经营，欢迎联系洽谈。")},
                   {"dataPublishAddress", QStringLiteral("北京市西城区金融大街")},
                   {"dataPublishPoint", "116.406377,39.909764"},
                   {"create_Time", "2023-11-14 21:15:20"},
                   {"Img", "uploads/0123456789abcdef0123456789abcdef.jpg#640#480,"
                           "uploads/1123456789abcdef0123456789abcdef.jpg#640#480"},
                   {"ZanList", zan},
                   {"DespiseList", QJsonArray()},
                   {"DiscussList", discuss},
                   {"IsLike", 0},
                   {"IsDespise", 0},
                   {"IsCollect", 1}};
  return QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", post}}).toJson(QJsonDocument::Compact);
}

// Reads the kernel's high-water mark, given in kB: "VmHWM: 204800 kB" yields 200. The mark covers
// the life of the process, so a benchmark run later also reports peaks reached by earlier ones. An
// unreadable file or a missing line gives 0.
double peakResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// A shown page that has no reply yet. The window gets its size before the page is attached and
// shown, and the events queued by showing it are handled here, so they don't run later inside a
// timed part.
struct BenchDetail {
  BenchDetail() {
    window.resize(int(ui::Screen::width()), int(ui::Screen::height()));
    detail = new SupplyDetailViewController;
    detail->setSupplyDic({{"ID", 5039}, {"yl1", 1}, {"HeadImg", QVariant::fromValue(nullptr)}});
    window.setRootViewController(detail);
    window.show();
    detail->loadViewIfNeeded();
    QCoreApplication::processEvents();
  }
  ui::Window window;
  SupplyDetailViewController *detail;
};

// Built once, on the first call, and shared by the benchmarks, so they all work on identical
// bytes.
const QByteArray &theReply() {
  static const QByteArray reply = heavyDetailReply(2000, 500);
  return reply;
}

// Each pass needs a new page, because a second reply to the same page would measure replacing
// filled lists instead of the first fill.
void BM_FirstScreenAfterReply(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<BenchDetail>();
    state.ResumeTiming();
    b->detail->handleDetailReply(JsonText::parseText(theReply()));
    // repaint() paints before it returns; update() would only queue the paint, leaving it out of
    // the measured time.
    b->detail->supplyDetailTabel()->viewport()->repaint();
    benchmark::DoNotOptimize(b->detail->supplyDetailTabel()->indexPathsForVisibleRows().size());
    state.PauseTiming();
    b.reset();
    // Deferred deletions wait for an event loop, and none runs between passes. Sending them here,
    // with the clock stopped, keeps objects released that way from piling up over the passes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakResidentMegabytes();
}

void BM_ScrollOneScreen(benchmark::State &state) {
  BenchDetail b;
  b.detail->handleDetailReply(JsonText::parseText(theReply()));
  QCoreApplication::processEvents();
  ui::TableView *table = b.detail->supplyDetailTabel();
  benchScroll(state, table, {.frame = benchPaint(table)});
  state.counters["rows"] = table->numberOfRowsInSection(3);
  state.counters["peak_MB"] = peakResidentMegabytes();
}

// A like's reply on the heavy post: flags, counts, the own liker entry, the
// table reloaded and painted (claim: under 20 ms). Like and undo alternate so
// the lists keep their size.
void BM_LikeReplyToReloadedTable(benchmark::State &state) {
  BenchDetail b;
  b.detail->handleDetailReply(JsonText::parseText(theReply()));
  QCoreApplication::processEvents();
  const QVariantMap ok{{"Result", 1}, {"Message", ""}, {"Data", ""}};
  // Passes 1, 3, 5 send a like and passes 2, 4, 6 its undo, so an odd number of passes ends on a
  // like.
  bool like = true;
  for (auto _ : state) {
    const QVariantMap para = b.detail->actionPara(like ? "5" : "6", like ? "1" : "0");
    b.detail->handleActionReply(ok, para, like ? QStringLiteral("点赞成功") : QStringLiteral("取消赞成功"));
    b.detail->supplyDetailTabel()->viewport()->repaint();
    benchmark::DoNotOptimize(b.detail->giveYesArray().size());
    like = !like;
  }
  state.counters["likers"] = double(b.detail->giveYesArray().size());
}

}  // namespace

BENCHMARK(BM_FirstScreenAfterReply)->Unit(benchmark::kMillisecond);
// Shown in microseconds, so the 4 ms limit for a screen reads as 4000.
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LikeReplyToReloadedTable)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, BenchStart{.dataFolder = true, .ready = [] {
    // Nothing answers here: the page's own load and picture loads fail at once.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/"));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:9/img/"));
    // This id is neither the post's author, 100264, nor one of the generated likers, so the first
    // like starts from a list without the member's own entry.
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
  }});
}
