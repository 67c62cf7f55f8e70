// The rules and help page: which address each showType loads, "稍等..."
// while a load runs, the refresh button after a failure, and leaving.
#include <QPushButton>
#include "WebReady.h"
#include <QTest>

#include "../platform/ui/UiFixture.h"
#include "AlertView.h"
#include "Application.h"
#include "HostConfig.h"
#include "ProtocolViewController.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"

namespace {
// Before the test main makes the application object.
// The first page of a run starts Chromium.
constexpr int kLoadMs = 20000;

// The tests use the id 'more' and its relative href together: a script clicks the element by id,
// and the browser resolves the href against the page's address, so the click asks the same host
// for /helper/more.
const char *kRules = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><h1>会员注册规则</h1>"
                     "<a id='more' href='/helper/more'>更多</a></body></html>";

TestHost::Reply html(const char *body) { return {.body = body, .contentType = "text/html; charset=utf-8"}; }
}  // namespace

// SetUp points both configured hosts at one local TestHost, so a test reads what a page loaded
// from that host's request log. Replies are looked up by path, so a test can replace one by
// calling on() again before it opens the page.
class RulesPagesTest : public UiFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWebReady);
    UiFixture::SetUp();
    HostConfig::setApiHost(host.baseUrl());
    // The suffix is added without a slash, so this relies on baseUrl() ending in one; Help under
    // this host is then requested as /dl/Help.
    HostConfig::setDownloadHost(host.baseUrl() + "dl");
    host.on("/helper/index", html(kRules));
    host.on("/dl/Help", html("<html><body>帮助中心</body></html>"));
    // The HUD is shared by the whole process. One left up by an earlier test would make busy()
    // true before any page had opened.
    ui::StatusHud::hideStatus();
  }
  void TearDown() override {
    ui::StatusHud::hideStatus();
    HostConfig::reset();
    // The host addresses, the HUD and the status bar outlive the fixture, so they are put back
    // here for whichever test runs next.
    ui::Application::shared().setStatusBarHidden(false);
    UiFixture::TearDown();
  }
  ProtocolViewController *open(int showType, const QString &address = QString()) {
    auto *page = new ProtocolViewController;
    page->setShowType(showType);
    // isNull() tells "no address given" from an empty one: the default argument leaves the page's
    // address untouched, while open(7, "") would set it to empty.
    if (!address.isNull()) page->setUrlString(address);
    root->presentViewController(page, true);
    return page;
  }
  // The text is compared too, so a HUD with another text does not count as busy. Tests that want
  // no HUD at all check isVisible() as well.
  static bool busy() { return ui::StatusHud::isVisible() && ui::StatusHud::statusText() == "稍等..."; }
  // A load has ended when the busy HUD is gone again.
  [[nodiscard]] static bool waitIdle() { return TestSupport::waitUntil([] { return !busy(); }, kLoadMs); }
  // n is the total since the host started or clearRequests() was last called, not the number of
  // new requests. Tests wait for the request before waitIdle(), because waitIdle() succeeds at
  // once if no load has put the HUD up yet.
  [[nodiscard]] bool waitRequests(int n) const { return host.waitForRequests(n, kLoadMs); }
  bool pathRequested(const QString &path) const {
    for (const auto &r : host.requests())
      if (r.path == path) return true;
    return false;
  }

  TestHost host;
};

struct PageCase {
  int showType;
  const char *path, *query;
};

class PageAddresses : public RulesPagesTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageAddresses, EachShowTypeLoadsItsPage) {
  ProtocolViewController *page = open(GetParam().showType);
  ASSERT_TRUE(waitRequests(1));
  ASSERT_TRUE(waitIdle());
  // Only the first request is judged, so later ones from the same page cannot disturb the result.
  const TestHost::Request r = host.requests().first();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, GetParam().path);
  EXPECT_EQ(r.query, GetParam().query);
  EXPECT_TRUE(page->urlString().startsWith("http://127.0.0.1:"));
  EXPECT_FALSE(page->protocolRfreshButton()->isVisible());
  EXPECT_TRUE(page->protocolBackButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Pages, PageAddresses,
                         ::testing::Values(PageCase{0, "/helper/index", "t=MemberRegistrationRules"},
                                           PageCase{1, "/dl/Help", ""}));

TEST_F(RulesPagesTest, AnyOtherShowTypeKeepsTheCallersAddress) {
  host.on("/custom", html("<html><body>x</body></html>"));
  ProtocolViewController *page = open(7, host.url("custom"));
  EXPECT_EQ(page->urlString(), host.url("custom"));
  ASSERT_TRUE(waitRequests(1));
  EXPECT_EQ(host.requests().first().path, "/custom");
}

TEST_F(RulesPagesTest, LayoutFillsTheScreenWithButtonsOverThePage) {
  ProtocolViewController *page = open(0);
  // On a 375 by 667 screen the refresh frame is (310, 627, 60, 30). It ends at x 370, which leaves
  // the same 5 pixel margin as the back button has on the left.
  const int W = int(ui::Screen::width()), H = int(ui::Screen::height());
  EXPECT_EQ(page->protocolWebView()->geometry(), QRect(0, 0, W, H));
  const struct {
    QPushButton *button;
    QRect frame;
    const char *title;
    bool shown;
  } buttons[] = {{page->protocolBackButton(), QRect(5, H - 40, 60, 30), "返回", true},
                 {page->protocolRfreshButton(), QRect(W - 65, H - 40, 60, 30), "刷新", false}};
  for (const auto &b : buttons) {
    EXPECT_EQ(b.button->parentWidget(), page->protocolWebView());
    EXPECT_EQ(b.button->geometry(), b.frame);
    EXPECT_EQ(b.button->text(), b.title);
    // Qt reports a child as visible only when its ancestors are too, so the true expected for the
    // back button also shows that the page is on screen.
    EXPECT_EQ(b.button->isVisible(), b.shown);
    EXPECT_TRUE(b.button->styleSheet().contains("#0cb032"));
  }
  EXPECT_EQ(page->title(), "");
  EXPECT_TRUE(page->navigationController() == nullptr);
}

TEST_F(RulesPagesTest, WaitTextShowsUntilTheLoadFinishes) {
  // The held reply keeps the load open until release(). Once the request has arrived, the HUD
  // check below does not race against the end of the load.
  host.on("/helper/index", {.body = kRules, .contentType = "text/html; charset=utf-8", .hold = true});
  open(0);
  ASSERT_TRUE(waitRequests(1));
  EXPECT_TRUE(busy());
  host.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

TEST_F(RulesPagesTest, AFailedLoadShowsRefreshAndNoMessageThenRefreshRecovers) {
  host.on("/helper/index", {.fault = TestHost::Reply::Fault::CloseAfterHeaders});
  ProtocolViewController *page = open(0);
  ASSERT_TRUE(TestSupport::waitUntil([page] { return page->protocolRfreshButton()->isVisible(); }, kLoadMs));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());

  host.on("/helper/index", html(kRules));
  // The count is read after the failure and just before the click, so the wait below needs one
  // further request however many the failed load made.
  const int before = host.requestCount();
  QTest::mouseClick(page->protocolRfreshButton(), Qt::LeftButton);
  ASSERT_TRUE(waitRequests(before + 1));
  // Both conditions are needed: a hidden button alone would also fit a refresh that is still
  // loading.
  ASSERT_TRUE(TestSupport::waitUntil([page] { return !page->protocolRfreshButton()->isVisible() && !busy(); }, kLoadMs));
  int pages = 0;
  // Each matching request adds 1. The failed load and the refresh make 2, which shows that the
  // refresh keeps the path and query and that the click does not load twice.
  for (const auto &r : host.requests()) pages += r.path == "/helper/index" && r.query == "t=MemberRegistrationRules";
  EXPECT_EQ(pages, 2);
}

TEST_F(RulesPagesTest, ARefusedHostShowsRefresh) {
  // The address is taken while the host is still listening, so it names a real port that has no
  // listener after stop().
  const QString address = host.baseUrl();
  host.stop();
  HostConfig::setApiHost(address);
  ProtocolViewController *page = open(0);
  ASSERT_TRUE(TestSupport::waitUntil([page] { return page->protocolRfreshButton()->isVisible(); }, kLoadMs));
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

TEST_F(RulesPagesTest, ALinkFollowedInsideThePageShowsTheWaitTextToo) {
  host.on("/helper/more", {.body = "<html><body>更多规则</body></html>", .contentType = "text/html", .hold = true});
  ProtocolViewController *page = open(0);
  ASSERT_TRUE(waitRequests(1));
  ASSERT_TRUE(waitIdle());
  // The script runs asynchronously in the browser's own process, so the test waits for the path to
  // appear in the log instead of checking right after this call.
  page->protocolWebView()->runJavaScript("document.getElementById('more').click();");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return pathRequested("/helper/more"); }, kLoadMs));
  EXPECT_TRUE(busy());
  host.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(page->protocolRfreshButton()->isVisible());
}

TEST_F(RulesPagesTest, BackClosesAndShowsTheStatusBarAgain) {
  // The page opens once with the bar hidden and once with it shown; Back has to leave it shown in
  // both rounds.
  for (bool hiddenBefore : {true, false}) {
    SCOPED_TRACE(hiddenBefore);
    ui::Application::shared().setStatusBarHidden(hiddenBefore);
    ProtocolViewController *page = open(0);
    ASSERT_TRUE(waitRequests(1));
    ASSERT_TRUE(waitIdle());
    QTest::mouseClick(page->protocolBackButton(), Qt::LeftButton);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    flushDeletes();
    // Without this, the first round's request would satisfy waitRequests(1) in the second round
    // before the new page had asked for anything.
    host.clearRequests();
  }
}

TEST_F(RulesPagesTest, LeavingDuringALoadTakesTheWaitTextAlong) {
  host.on("/helper/index", {.body = kRules, .contentType = "text/html", .hold = true});
  ProtocolViewController *page = open(0);
  ASSERT_TRUE(waitRequests(1));
  ASSERT_TRUE(busy());
  QTest::mouseClick(page->protocolBackButton(), Qt::LeftButton);
  // There is no wait before this check: the HUD has to be gone by the time the click returns,
  // while the reply is still held.
  EXPECT_FALSE(ui::StatusHud::isVisible());
  flushDeletes();
  host.release();
  // Nothing of the gone page puts it back up.
  ui::WebView other;
  // Both callbacks set done, so the wait below ends whether this second load succeeds or fails.
  // The load is there to keep the event loop running long enough for late signals from the closed
  // page to arrive before the last HUD check.
  struct Ended : ui::WebViewDelegate {
    bool done = false;
    void webViewDidFinishLoad(ui::WebView *) override { done = true; }
    void didFailLoadWithError(ui::WebView *, const ui::WebViewError &) override { done = true; }
  } ended;
  other.setDelegate(&ended);
  host.on("/dl/Help", html("<html><body>帮助</body></html>"));
  other.loadRequest(QUrl(host.url("dl/Help")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ended.done; }, kLoadMs));
  EXPECT_FALSE(ui::StatusHud::isVisible());
}
