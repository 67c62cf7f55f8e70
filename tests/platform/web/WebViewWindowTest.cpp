// The first page opened in a window already on the screen leaves that window
// as it was: same native window, same place, same size.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <memory>

#include "TestHost.h"
#include "TestSupport.h"
#include "WebReady.h"

// A namespace of its own: the test programs are built in unity batches.
namespace web_view_window_test {

constexpr int kPageMs = 20000;

const char *kWindowPage = "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                          "<body style='background:#2a8'><p>信用查询</p></body></html>";

// Each probe() writes its number and the page's visibility as the page sees it.
const char *kProbePage = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><p id='v'>-</p><script>"
                         "var n = 0; function probe() { n++; "
                         "document.getElementById('v').textContent = 'probe' + n + ':' + document.visibilityState; }"
                         "</script></body></html>";

struct FinishRecorder : ui::WebViewDelegate {
  int finished = 0;
  int failed = 0;
  void webViewDidFinishLoad(ui::WebView *) override { ++finished; }
  void didFailLoadWithError(ui::WebView *, const ui::WebViewError &) override { ++failed; }
};

TEST(WebViewWindow, TheFirstPageKeepsTheShownWindowItsPlaceAndSize) {
  ASSERT_TRUE(kWebReady);
  TestHost host;
  host.on("/page", {.body = kWindowPage, .contentType = "text/html; charset=utf-8"});
  QWidget top;
  top.setGeometry(120, 90, 320, 560);
  top.show();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return top.windowHandle() && top.windowHandle()->isExposed(); }));
  const WId id = top.winId();
  const QWindow *handle = top.windowHandle();
  const QRect place = top.geometry();

  FinishRecorder rec;
  auto *view = new ui::WebView(&top);
  view->setGeometry(0, 64, 320, 496);
  view->setDelegate(&rec);
  view->show();
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return rec.finished + rec.failed > 0; }, kPageMs));
  EXPECT_EQ(rec.finished, 1);
  // Any re-made window would have come by now.
  TestSupport::pauseThenCheckNothing(500);

  EXPECT_EQ(top.windowHandle(), handle);
  EXPECT_EQ(top.winId(), id);
  EXPECT_EQ(top.geometry(), place);
  EXPECT_TRUE(top.isVisible());
  // On a display the page is drawn where the view is (a screen grab sees it).
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    const QPoint middle = view->mapToGlobal(view->rect().center());
    const QImage shot = top.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x22, 0xaa, 0x88));
  }
  view->setDelegate(nullptr);
}

// The page's own window over the view: it follows the app's window, steps
// aside for what lies over the view or slides it, and goes with the view.
class PageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWebReady);
    host.on("/page", {.body = kWindowPage, .contentType = "text/html; charset=utf-8"});
    top = std::make_unique<QWidget>();
    top->setGeometry(100, 80, 320, 560);
    top->show();
    view = new ui::WebView(top.get());
    view->setGeometry(0, 64, 320, 496);
    view->setDelegate(&rec);
    view->show();
    view->loadRequest(QUrl(host.url("page")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rec.finished + rec.failed > 0; }, kPageMs));
    ASSERT_EQ(rec.finished, 1);
    ASSERT_NE(view->pageWindow(), nullptr);
  }
  void TearDown() override {
    if (view) view->setDelegate(nullptr);
  }
  QRect viewOnScreen() const { return QRect(view->mapToGlobal(QPoint(0, 0)), view->size()); }
  [[nodiscard]] bool pageOverView() {
    return TestSupport::waitUntil(
        [&] { return view->pageWindow()->isVisible() && view->pageWindow()->geometry() == viewOnScreen(); });
  }
  [[nodiscard]] bool pageAside() {
    return TestSupport::waitUntil([&] { return !view->pageWindow()->isVisible(); });
  }
  // The page's window shows the page's green where the test looks.
  [[nodiscard]] bool pagePainted() {
    return TestSupport::waitUntil([&] {
      const QImage shown = view->pageWindow()->grab().toImage();
      return shown.pixelColor(shown.width() / 2, shown.height() - 20) == QColor(0x22, 0xaa, 0x88);
    });
  }
  // Runs the probe page's next probe and answers what it wrote.
  std::string probe(ui::WebView *page) {
    const int n = ++probes[page];
    page->runJavaScript(QStringLiteral("probe()"));
    QString text;
    EXPECT_TRUE(webready::pageTextHolds(page, QStringLiteral("probe%1:").arg(n), kPageMs, &text));
    return text.trimmed().toStdString();
  }

  TestHost host;
  FinishRecorder rec;
  std::unique_ptr<QWidget> top;
  QPointer<ui::WebView> view;
  QHash<ui::WebView *, int> probes;
};

TEST_F(PageWindowTest, FollowsTheAppWindowAndTheView) {
  ASSERT_TRUE(pageOverView());
  EXPECT_EQ(view->pageWindow()->geometry(), QRect(top->mapToGlobal(QPoint(0, 64)), QSize(320, 496)));
  EXPECT_EQ(view->pageWindow()->windowHandle()->transientParent(), top->windowHandle());
  EXPECT_EQ(view->engineWidget()->window(), view->pageWindow());

  top->move(260, 140);
  ASSERT_TRUE(pageOverView());
  EXPECT_EQ(view->pageWindow()->pos(), top->mapToGlobal(QPoint(0, 64)));

  view->setGeometry(10, 100, 300, 400);
  ASSERT_TRUE(pageOverView());
  EXPECT_EQ(view->engineWidget()->geometry(), QRect(0, 0, 300, 400));

  top->hide();
  ASSERT_TRUE(pageAside());
  top->show();
  ASSERT_TRUE(pageOverView());

  top->showMinimized();
  ASSERT_TRUE(pageAside());
  top->showNormal();
  ASSERT_TRUE(pageOverView());

  view->hide();
  ASSERT_TRUE(pageAside());
  view->show();
  ASSERT_TRUE(pageOverView());

  // A tab switched away hides the view's parent, not the view.
  auto *tab = new QWidget(top.get());
  tab->setGeometry(top->rect());
  tab->lower();
  tab->show();
  view->setParent(tab);
  view->show();
  ASSERT_TRUE(pageOverView());
  tab->hide();
  ASSERT_TRUE(pageAside());
  tab->show();
  ASSERT_TRUE(pageOverView());
}

TEST_F(PageWindowTest, StepsAsideForWhatLiesOverTheViewAndShowsThePagesLastFrame) {
  ASSERT_TRUE(pageOverView());
  ASSERT_TRUE(pagePainted()) << "the page's green painted before it is covered";
  // A HUD-sized box in the middle of the window, above the view.
  auto *hud = new QWidget(top.get());
  hud->setGeometry(100, 200, 120, 80);
  hud->show();
  ASSERT_TRUE(pageAside());
  const QImage frame = view->grab().toImage();
  EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() - 20), QColor(0x22, 0xaa, 0x88));

  hud->hide();
  ASSERT_TRUE(pageOverView());
  hud->show();
  ASSERT_TRUE(pageAside());
  delete hud;
  ASSERT_TRUE(pageOverView());

  // A widget beside the view, not over it, leaves the page where it is.
  auto *bar = new QWidget(top.get());
  bar->setGeometry(0, 0, 320, 64);
  bar->show();
  TestSupport::pauseThenCheckNothing(100);
  EXPECT_TRUE(pageOverView());
}

// Under what lies over the view (the busy sign of its own load) and while it
// slides, the page is still on the member's screen: it runs as a shown page.
// The engine puts a hidden page's process behind every other, and beside busy
// processes its load then crawls. A hidden view hides the page.
TEST_F(PageWindowTest, ThePageRunsAsShownUnderWhatLiesOverItAndHidesWithTheView) {
  host.on("/probe", {.body = kProbePage, .contentType = "text/html; charset=utf-8"});
  view->loadRequest(QUrl(host.url("probe")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return rec.finished + rec.failed > 1; }, kPageMs));
  ASSERT_TRUE(pageOverView());
  EXPECT_EQ(probe(view), "probe1:visible");

  auto *hud = new QWidget(top.get());
  hud->setGeometry(100, 200, 120, 80);
  hud->show();
  ASSERT_TRUE(pageAside());
  EXPECT_EQ(probe(view), "probe2:visible") << "covered";
  delete hud;
  ASSERT_TRUE(pageOverView());
  view->move(160, 64);
  ASSERT_TRUE(pageAside());
  EXPECT_EQ(probe(view), "probe3:visible") << "sliding";
  view->move(0, 64);
  ASSERT_TRUE(pageOverView());
  view->hide();
  ASSERT_TRUE(pageAside());
  EXPECT_EQ(probe(view), "probe4:hidden") << "the view hidden";
  view->show();
  ASSERT_TRUE(pageOverView());
  EXPECT_EQ(probe(view), "probe5:visible");

  // A page covered before its window ever showed (the busy sign goes up as
  // the page is pushed) loads and runs as a shown page too.
  FinishRecorder second;
  auto *covered = new ui::WebView(top.get());
  covered->setGeometry(0, 64, 320, 496);
  covered->setDelegate(&second);
  covered->show();
  auto *sign = new QWidget(top.get());
  sign->setGeometry(100, 200, 120, 80);
  sign->show();
  covered->loadRequest(QUrl(host.url("probe")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return second.finished + second.failed > 0; }, kPageMs));
  EXPECT_FALSE(covered->pageWindow()->isVisible());
  EXPECT_EQ(probe(covered), "probe1:visible");
  covered->setDelegate(nullptr);
}

TEST_F(PageWindowTest, SlidingOutOfTheWindowShowsTheLastFrameUntilItRests) {
  ASSERT_TRUE(pageOverView());
  view->move(160, 64);
  ASSERT_TRUE(pageAside());
  view->move(0, 64);
  ASSERT_TRUE(pageOverView());
}

TEST_F(PageWindowTest, GoesWithTheView) {
  ASSERT_TRUE(pageOverView());
  QPointer<QWidget> page = view->pageWindow();
  delete view;
  EXPECT_TRUE(page.isNull());
}

}  // namespace web_view_window_test
