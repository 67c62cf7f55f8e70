// The letter reader and the letter box.
// Claims: a 20,000-character letter is broken into pages in the stand-in
// brush font within 200 ms (one layout pass, one container a page), and a
// box of 1,000 letters opens within 50 ms of its reply and scrolls a screen
// inside one 16.7 ms frame, since only the rows on screen decode their
// bodies.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <httplib.h>
#include <thread>

#include "BenchKit.h"
#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "OperationQueue.h"
#include "LetterContentCoding.h"
#include "LettersSentViewController.h"
#include "LettersShowDetailViewController.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TableView.h"
#include "TextPageLayout.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

QString letterBenchBody(int chars) {
  const QString verse = QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。");
  QString body;
  while (body.size() < chars) {
    body += verse;
    if (body.size() % 240 < verse.size()) body += QLatin1Char('\n');
  }
  body.truncate(chars);
  return body;
}

void BM_LetterPaginate(benchmark::State &state) {
  QFont font(LettersShowDetailViewController::kStandInFont);
  font.setPixelSize(21);
  if (QFontInfo(font).family() != LettersShowDetailViewController::kStandInFont) {
    state.SkipWithError("AR PL UKai CN is not installed (scripts/setup)");
    return;
  }
  const QString text = LettersShowDetailViewController::letterText(
      "老同学", "您好！", letterBenchBody(benchSize(20000, 2000)), "祝好", "小张", "2026-12-01", 375, 6, 40, 100);
  const ui::ParagraphStyle style{8, 60, 40, Qt::AlignLeft};
  int pages = 0;
  for (auto _ : state) {
    ui::TextPageLayout layout(text, font, style);
    while (true) {
      const int i = layout.addTextContainer(QSizeF(375 - 40, 667 - 112));
      if (layout.glyphRangeForTextContainer(i).end() >= text.size()) break;
    }
    pages = layout.numberOfTextContainers();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["chars"] = double(text.size());
  state.counters["pages"] = pages;
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterPaginate)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(10));

// One page holding the whole box.
class LetterBoxBenchHost : public BenchHttpHost {
 public:
  explicit LetterBoxBenchHost(int letters) {
    QJsonArray data;
    for (int i = letters; i > 0; --i) {
      const QVariantMap coded = LetterContentCoding::codingWithPara(
          {{"content", letterBenchBody(400)}}, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"), i % 15);
      data.append(QJsonObject{{"ID", QString::number(i)}, {"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"},
                              {"CRUID", "1002417"}, {"formName", "王芳"}, {"Title", QStringLiteral("第%1封").arg(i)},
                              {"content", coded.value("content").toString()}, {"Coding", coded.value("Coding").toString()},
                              {"k", i % 15}, {"sState", "2"}, {"tType", "2"}, {"_sendTime", "2026-12-01 10:00:00"},
                              {"_send_Time", "2026-12-01 10:00:00"}, {"_updateTime", "2026-12-01 10:00:00"}});
    }
    page_ = QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}}).toJson(QJsonDocument::Compact).toStdString();
    server_.Post("/api/ViewData/Get_c_CorrespondenceAction", [this](const httplib::Request &req, httplib::Response &res) {
      // Sent uncompressed: the host's compression is no part of the app's cost.
      res.set_content(req.get_param_value("PageIndex") == "1" ? page_ : R"({"Result":1,"Data":[]})",
                      "application/json; charset=utf-8");
    });
    listen();
  }
  ~LetterBoxBenchHost() { stop(); }

 private:
  std::string page_;
};

struct LetterBoxBenchSession {
  QTemporaryDir dir;
  LetterBoxBenchSession() {
    Preferences::setDataDirectory(dir.path());
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
  }
};

// The inbox pushed in a phone-sized window; the time from its reply to the
// filled table.
struct OpenedBox {
  LetterBoxBenchHost host;
  ui::Window window;
  QPointer<LettersSentViewController> box;
  double openMs = 0;
  explicit OpenedBox(int letters) : host(letters) {
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.port()));
    auto *nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    box = new LettersSentViewController;
    box->setType(1);
    nav->pushViewController(box, false);
    benchAwait([this, letters] { return box && box->dataSource().size() >= letters; }, 20000, "the box's letters");
    ui::StatusHud::hideStatus();
  }
};

void BM_LetterBoxOpen(benchmark::State &state) {
  LetterBoxBenchSession session;
  OpenedBox opened(int(state.range(0)));
  ui::TableView *table = opened.box->tableView();
  // The bare transfer of the same page on the app's network manager, its
  // body kept as bytes: the transport part of an opening. Reading the
  // 1,000-letter reply is the app's part, so it is left out here (through
  // the app's client the parse made this as long as the whole opening). One
  // beside each opening (untimed), as the host's pace varies.
  const auto bareRequest = [](const std::function<void()> &done) {
    WebRequest *request = WebRequest::create(HostConfig::apiHost() + "api/ViewData/Get_c_CorrespondenceAction",
                                             WebRequest::Post, QVariantMap{{"PageIndex", "1"}}, QString(), {},
                                             [done](const QVariant &, const WebResponse &, const WebError &) { done(); });
    request->setRawReply(true);
    request->start();
  };
  double transport = 0;
  // From the request to the filled first screen: the reply over the local
  // host, its rows taken and the visible cells filled (bodies decoded).
  qint64 ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    transport += benchTransportMs(bareRequest, 1);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    opened.box->requestDataIsLoadMore(false);
    if (!benchSpin([] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; }, 5000))
      return state.SkipWithError("the box's page was not answered");
    table->viewport()->repaint();
    benchmark::DoNotOptimize(table->visibleCells().size());
    ns += t.nsecsElapsed();
  }
  benchReportAppPart(state, ns, transport / double(std::max<benchmark::IterationCount>(1, state.iterations())));
  state.counters["letters"] = double(opened.box->dataSource().size());
  state.counters["cells"] = table->cellWidgetCount();
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterBoxOpen)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(10));

void BM_LetterBoxScrollOneScreen(benchmark::State &state) {
  LetterBoxBenchSession session;
  OpenedBox opened(int(state.range(0)));
  ui::TableView *table = opened.box->tableView();
  benchScroll(state, table, {.frame = benchPaint(table)});
  state.counters["letters"] = double(opened.box->dataSource().size());
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_LetterBoxScrollOneScreen)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(200));

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
