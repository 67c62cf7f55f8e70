// The web view against a local host: every load reports its start and then
// exactly one of finish or failure, links followed inside the page too.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <unistd.h>

#include "TestHost.h"
#include "TestSupport.h"
#include "UnderWay.h"
#include "WebView.h"

namespace {
// Before the test main makes the application object.
const bool kEnvironmentReady = (ui::WebView::prepareEnvironment(), true);

// The first load starts Chromium, which takes a while on a cold machine.
constexpr int kLoadMs = 20000;

int webLoadsUnderWay() { return UnderWay::count(UnderWay::Kind::Web); }

struct Recorder : ui::WebViewDelegate {
  QStringList events;
  ui::WebViewError lastError;
  QList<int> underWayAtEnd;  // web loads under way as each end was told
  void webViewDidStartLoad(ui::WebView *) override { events << "start"; }
  void webViewDidFinishLoad(ui::WebView *) override {
    events << "finish";
    underWayAtEnd << webLoadsUnderWay();
  }
  void didFailLoadWithError(ui::WebView *, const ui::WebViewError &e) override {
    events << "fail";
    lastError = e;
    underWayAtEnd << webLoadsUnderWay();
  }
  int ended() const { return events.count("finish") + events.count("fail"); }
};

const char *kPage = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                    "<p id='t'>会员注册规则</p><a id='next' href='/second'>下一页</a></body></html>";

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kEnvironmentReady);
    host.on("/page", {.body = kPage, .contentType = "text/html; charset=utf-8"});
    host.on("/second", {.body = "<html><body>第二页</body></html>", .contentType = "text/html; charset=utf-8"});
    view = std::make_unique<ui::WebView>();
    view->resize(320, 480);
    view->setDelegate(&rec);
  }
  [[nodiscard]] bool waitEnded(int n) { return TestSupport::waitUntil([&] { return rec.ended() >= n; }, kLoadMs); }
  QString text() {
    QString out;
    bool got = false;
    view->pageText([&](const QString &t) { out = t; got = true; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return got; }, kLoadMs)) << "the page's text";
    return out;
  }

  TestHost host;
  Recorder rec;
  std::unique_ptr<ui::WebView> view;
};

TEST_F(WebViewTest, PageFromTheHostStartsThenFinishes) {
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(rec.events, QStringList({"start", "finish"}));
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->url(), QUrl(host.url("page")));
  EXPECT_TRUE(text().contains("会员注册规则"));
  ASSERT_GE(host.requestCount(), 1);
  EXPECT_EQ(host.requests()[0].method, "GET");
  EXPECT_EQ(host.requests()[0].path, "/page");
}

TEST_F(WebViewTest, APostLoadSendsItsBodyAsAFormAndAReloadPostsItAgain) {
  host.on("/form", {.body = kPage, .contentType = "text/html; charset=utf-8"});
  view->loadPostRequest(QUrl(host.url("form")), "&id=A%26B%3D1");
  EXPECT_EQ(view->requestMethod(), "POST");
  EXPECT_EQ(view->requestBody(), "&id=A%26B%3D1");
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(rec.events, QStringList({"start", "finish"}));
  ASSERT_GE(host.requestCount(), 1);
  const TestHost::Request first = host.requests()[0];
  EXPECT_EQ(first.path, "/form");
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.body, "&id=A%26B%3D1");
  EXPECT_EQ(first.form("id"), "A&B=1");
  EXPECT_TRUE(first.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
  // The app's identity headers belong to its own requests, not to pages.
  EXPECT_FALSE(first.hasHeader("token"));
  view->reload();
  ASSERT_TRUE(waitEnded(2));
  // The engine also asks for the host's icon; only the page's requests count.
  QList<TestHost::Request> pageRequests;
  for (const TestHost::Request &r : host.requests())
    if (r.path == "/form") pageRequests << r;
  ASSERT_EQ(pageRequests.size(), 2);
  EXPECT_EQ(pageRequests[1].method, "POST");
  EXPECT_EQ(pageRequests[1].body, "&id=A%26B%3D1");
  // A later plain load is a GET again.
  view->loadRequest(QUrl(host.url("page")));
  EXPECT_EQ(view->requestMethod(), "GET");
  EXPECT_TRUE(view->requestBody().isEmpty());
}

TEST_F(WebViewTest, InteractionSwitchTurnsThePageDeafButKeepsLoading) {
  EXPECT_TRUE(view->isUserInteractionEnabled());
  view->setUserInteractionEnabled(false);
  EXPECT_FALSE(view->isUserInteractionEnabled());
  if (QWidget *engine = view->engineWidget()) EXPECT_FALSE(engine->isEnabled());
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(rec.events, QStringList({"start", "finish"}));
  view->setUserInteractionEnabled(true);
  if (QWidget *engine = view->engineWidget()) EXPECT_TRUE(engine->isEnabled());
}

TEST_F(WebViewTest, RefusedConnectionStartsThenFailsWithoutAnErrorPage) {
  const QString address = host.url("page");
  host.stop();
  view->loadRequest(QUrl(address));
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(rec.events, QStringList({"start", "fail"}));
  EXPECT_EQ(rec.lastError.domain, "connection");
  EXPECT_NE(rec.lastError.code, 0);
  EXPECT_EQ(rec.lastError.url, QUrl(address));
  // No English page of the engine's own is shown to the member.
  EXPECT_FALSE(text().contains("refused", Qt::CaseInsensitive));
}

TEST_F(WebViewTest, ClosedMidBodyIsNotReportedAsFinishedTwice) {
  host.on("/broken", {.body = std::string(4096, 'x'), .contentType = "text/html", .fault = TestHost::Reply::Fault::CloseMidBody});
  view->loadRequest(QUrl(host.url("broken")));
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(rec.events.first(), "start");
  EXPECT_EQ(rec.events.size(), 2);
}

TEST_F(WebViewTest, ReloadAfterAFailureLoadsTheSameAddressAgain) {
  host.on("/page", {.status = 200, .body = "", .fault = TestHost::Reply::Fault::CloseAfterHeaders});
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(waitEnded(1));
  ASSERT_EQ(rec.events.last(), "fail");

  host.on("/page", {.body = kPage, .contentType = "text/html; charset=utf-8"});
  view->reload();
  ASSERT_TRUE(waitEnded(2));
  EXPECT_EQ(rec.events, QStringList({"start", "fail", "start", "finish"}));
  EXPECT_EQ(view->requestUrl(), QUrl(host.url("page")));
  EXPECT_TRUE(text().contains("会员注册规则"));
}

TEST_F(WebViewTest, FollowingALinkInsideThePageReportsItsOwnLoad) {
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(waitEnded(1));
  view->runJavaScript("document.getElementById('next').click();");
  ASSERT_TRUE(waitEnded(2));
  EXPECT_EQ(rec.events, QStringList({"start", "finish", "start", "finish"}));
  EXPECT_EQ(view->url(), QUrl(host.url("second")));
  EXPECT_TRUE(text().contains("第二页"));
}

// A load is under way (UnderWay) from when it is asked for, or from its start
// when a link in the page began it, until its delegate heard how it ended.
TEST_F(WebViewTest, ALoadIsUnderWayUntilItsDelegateHeardHowItEnded) {
  ASSERT_TRUE(TestSupport::waitUntil([] { return webLoadsUnderWay() == 0; }, kLoadMs));
  view->loadRequest(QUrl(host.url("page")));
  EXPECT_EQ(webLoadsUnderWay(), 1);
  ASSERT_TRUE(waitEnded(1));
  EXPECT_EQ(webLoadsUnderWay(), 0);
  view->runJavaScript("document.getElementById('next').click();");
  ASSERT_TRUE(waitEnded(2));
  EXPECT_EQ(webLoadsUnderWay(), 0);
  const QString address = host.url("page");
  host.stop();
  view->loadRequest(QUrl(address));
  ASSERT_TRUE(waitEnded(3));
  EXPECT_EQ(rec.events, QStringList({"start", "finish", "start", "finish", "start", "fail"}));
  EXPECT_EQ(rec.underWayAtEnd, QList<int>({1, 1, 1}));
  EXPECT_EQ(webLoadsUnderWay(), 0);
  view->loadRequest(QUrl(address));
  view.reset();
  EXPECT_EQ(webLoadsUnderWay(), 0) << "a view that goes ends its load";
}

TEST_F(WebViewTest, ADestroyedViewReportsNothingMore) {
  view->loadRequest(QUrl(host.url("page")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !rec.events.isEmpty(); }, kLoadMs));
  view.reset();
  const int seen = rec.events.size();
  // A full load in a second view: by its end the first one's load is over too.
  Recorder other;
  ui::WebView second;
  second.setDelegate(&other);
  second.loadRequest(QUrl(host.url("second")));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return other.ended() == 1; }, kLoadMs));
  EXPECT_EQ(rec.events.size(), seen);
}

TEST(WebViewEnvironment, SandboxOffOnlyForRootAndGpuOff) {
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  EXPECT_TRUE(flags.split(' ').contains("--disable-gpu")) << flags.constData();
  if (::geteuid() == 0) {
    EXPECT_TRUE(flags.split(' ').contains("--no-sandbox"));
    EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
  }
  // Calling it again adds no flag twice.
  ui::WebView::prepareEnvironment();
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
}

}  // namespace
