// The credit pages: each has its title, the business card keeps the member
// it was opened for, and the web pages ask the API host for their page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../platform/ui/UiFixture.h"
#include "AlertController.h"
#include "BusinessCardViewController.h"
#include "HostConfig.h"
#include "ManageMyCreditViewController.h"
#include "MyCreditLifeViewController.h"
#include "MyVelquorViewController.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "WebReady.h"

namespace {

// The factories return the common base class, so different pages fit in one table. The title is
// read only after loadViewIfNeeded, and the unique_ptr deletes the page at the end of its round.
TEST(CreditPagesTest, EachPageHasItsTitleOnceLoaded) {
  struct Case {
    const char *name;
    std::function<ui::ViewController *()> make;
    QString title;
  };
  const Case cases[] = {
      {"business card", [] { return new BusinessCardViewController; }, QStringLiteral("商务名片")},
      {"business card by id", [] { return BusinessCardViewController::initWithCruID("100232"); },
       QStringLiteral("商务名片")},
      {"credit management", [] { return new ManageMyCreditViewController; }, QStringLiteral("信用管理")},
      {"credit life", [] { return new MyCreditLifeViewController; }, QStringLiteral("信用生活")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ui::ViewController> page(c.make());
    page->loadViewIfNeeded();
    EXPECT_EQ(page->title(), c.title);
  }
}

TEST(CreditPagesTest, BusinessCardKeepsTheMemberItWasOpenedFor) {
  struct Case {
    const char *name;
    std::function<BusinessCardViewController *()> make;
    QString cruID;
  };
  const Case cases[] = {
      {"plain creation is the own card", [] { return new BusinessCardViewController; }, QStringLiteral("")},
      {"another member", [] { return BusinessCardViewController::initWithCruID("100232"); }, "100232"},
      // Kept as given: leading zeros are part of the id.
      {"leading zeros", [] { return BusinessCardViewController::initWithCruID("0100231"); }, "0100231"},
      {"empty id", [] { return BusinessCardViewController::initWithCruID(""); }, QStringLiteral("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BusinessCardViewController> card(c.make());
    EXPECT_EQ(card->cruID(), c.cruID);
    // In Qt a null QString equals an empty one, so the comparison above would let a null id
    // through; this line tells the two apart.
    EXPECT_FALSE(card->cruID().isNull());
  }
  // The page keeps its own copy.
  QString id = QStringLiteral("100232");
  // Writing to id[0] turns the caller's string into 900232, while the page must still read 100232.
  std::unique_ptr<BusinessCardViewController> card(BusinessCardViewController::initWithCruID(id));
  id[0] = QLatin1Char('9');
  EXPECT_EQ(card->cruID(), QStringLiteral("100232"));
}

}  // namespace

// The web pages against a local host: what each page asks for, how, and
// what a failed load does.
class CreditWebPagesTest : public UiFixture {
 protected:
  // The replies, the API host and the session record are in place before a test opens its page,
  // because the pages read them when they load. The cruID is the id that marks a business card as
  // the own one; the CUID is what credit management hands to the credit page.
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(kWebReady);
    host.on("/Public/AppYBP", {.body = "<html><body>信用数据</body></html>", .contentType = "text/html; charset=utf-8"});
    host.on("/Public/BusinessCard", {.body = "<html><body>商务名片</body></html>", .contentType = "text/html; charset=utf-8"});
    HostConfig::setApiHost(host.baseUrl());
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"CUID", "C-100231"}});
    // A plain page lies at the bottom of the stack, so a stack of size 1 means that the page under
    // test has closed.
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
  }
  // The busy sign and the API host setting are reached through static calls and outlive a test, so
  // both are put back here before the base fixture goes.
  void TearDown() override {
    ui::StatusHud::hideStatus();
    HostConfig::reset();
    UiFixture::TearDown();
  }
  // The request to this path (the engine also asks for the host's icon).
  ::testing::AssertionResult requestTo(const QString &path, TestHost::Request *out) {
    // Copies the matching request into out and takes a filled path as the sign that it came. So
    // out must be passed in empty, or the wait ends at once; if several requests match, the last
    // one is kept.
    const bool came = TestSupport::waitUntil(
        [&] {
          for (const TestHost::Request &q : host.requests())
            if (q.path == path) *out = q;
          return !out->path.isEmpty();
        },
        webready::kLoadMs);
    if (came) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no request to " << path.toStdString() << " reached the host within "
                                         << webready::kLoadMs << " ms (" << host.requestCount() << " others did)";
  }
  // The page's load has ended: its text shows, and the busy sign went with
  // the load's own end (it is up from the load's start, or from the push).
  ::testing::AssertionResult loadEnded(ui::WebView *view, const QString &text) {
    // The text is waited for first, and its own failure message is passed on. Only then is the
    // busy sign checked, since a hidden sign alone would not show that the right page had loaded.
    if (::testing::AssertionResult shown = webready::pageTextHolds(view, text); !shown) return shown;
    if (TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, webready::kLoadMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the busy sign \"" << ui::StatusHud::statusText().toStdString()
                                         << "\" was still up " << webready::kLoadMs << " ms after the page showed";
  }
  // Looks for an alert on the pages of the stack first and then on the navigation controller, as
  // either may be the one presenting it. Returns null when there is none, which the tests use both
  // to wait for an alert and to rule one out.
  ui::AlertController *alert() {
    for (ui::ViewController *vc : nav->viewControllers())
      if (auto *a = qobject_cast<ui::AlertController *>(vc->presentedViewController())) return a;
    return qobject_cast<ui::AlertController *>(nav->presentedViewController());
  }
  TestHost host;
  ui::NavigationController *nav = nullptr;
};

TEST_F(CreditWebPagesTest, CreditDataIsAPostOfTheCreditIdWithoutIdentityHeaders) {
  struct Case {
    const char *name;
    QString cuid;
    QByteArray body;
    QString id;
  };
  // Without escaping, the & in "A&B=1 +" would end the field after "A", and a bare + would be read
  // as a space in a form body. So & becomes %26, = becomes %3D, the space %20 and + %2B.
  const Case cases[] = {
      {"digits", "8801", "&id=8801", "8801"},
      // Escaped once, like every form body: the server reads the id whole.
      {"reserved characters", "A&B=1 +", "&id=A%26B%3D1%20%2B", "A&B=1 +"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same path, so a request left from the first would satisfy requestTo in
    // the second.
    host.clearRequests();
    auto *page = MyVelquorViewController::initWithCUID(c.cuid);
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_EQ(page->title(), "Sundra信用");
    // The busy sign, its text and the locked web view are checked before the first wait, while the
    // load is still under way.
    EXPECT_TRUE(ui::StatusHud::isVisible());
    EXPECT_EQ(ui::StatusHud::statusText(), "正在加载...");
    EXPECT_FALSE(page->webView()->isUserInteractionEnabled());
    EXPECT_EQ(page->webView()->geometry(), QRect(0, 0, 375, 667 - 20));
    TestHost::Request r;
    ASSERT_TRUE(requestTo("/Public/AppYBP", &r));
    ASSERT_TRUE(loadEnded(page->webView(), "信用数据"));
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/Public/AppYBP");
    // The raw body shows how the id was escaped; the decoded form field below shows that the host
    // reads back the id the page was given.
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.form("id"), c.id);
    for (const char *identity : {"token", "Cuiv", "key", "cct"}) EXPECT_FALSE(r.hasHeader(identity)) << identity;
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(nav->topViewController(), page);
    nav->popViewController(false);
  }
}

// A member who hides his credit sees his own page: the body carries his
// session (never a header), which the host checks against the credit id.
TEST_F(CreditWebPagesTest, CreditDataCarriesTheSessionInItsBody) {
  // Stored before the page is made, so the token is there when the page builds its request. The
  // preferences are shared, so the last line of the test takes it out again.
  Preferences::standard().setObject(QStringLiteral("token"), QStringLiteral("tok-100231"));
  auto *page = MyVelquorViewController::initWithCUID(QStringLiteral("8801"));
  nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  TestHost::Request r;
  ASSERT_TRUE(requestTo("/Public/AppYBP", &r));
  ASSERT_TRUE(loadEnded(page->webView(), "信用数据"));
  EXPECT_EQ(r.form("id"), "8801");
  EXPECT_EQ(r.form("token"), "tok-100231");
  EXPECT_FALSE(r.hasHeader("token"));
  Preferences::standard().setObject(QStringLiteral("token"), QVariant());
}

TEST_F(CreditWebPagesTest, BusinessCardAsksForTheOwnOrAnotherMembersCard) {
  struct Case {
    const char *name;
    std::function<BusinessCardViewController *()> make;
    QString query;
  };
  // The own card goes out with t=1 and another member's with t=2. An empty id counts as the own
  // one and is filled in from the session record, while "0100231" differs from "100231" as text
  // and so gets t=2. In the last case the & and = inside the id are escaped; otherwise it would
  // bring a second t into the query.
  const Case cases[] = {
      {"plain creation", [] { return new BusinessCardViewController; }, "id=100231&t=1"},
      {"empty id", [] { return BusinessCardViewController::initWithCruID(""); }, "id=100231&t=1"},
      {"own id", [] { return BusinessCardViewController::initWithCruID("100231"); }, "id=100231&t=1"},
      // Ids are compared as texts.
      {"leading zero", [] { return BusinessCardViewController::initWithCruID("0100231"); }, "id=0100231&t=2"},
      {"another member", [] { return BusinessCardViewController::initWithCruID("100232"); }, "id=100232&t=2"},
      {"escaped id", [] { return BusinessCardViewController::initWithCruID("1&t=1"); }, "id=1%26t%3D1&t=2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so earlier requests are dropped before the next page asks.
    host.clearRequests();
    BusinessCardViewController *page = c.make();
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_EQ(page->title(), "商务名片");
    TestHost::Request r;
    ASSERT_TRUE(requestTo("/Public/BusinessCard", &r));
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.query, c.query);
    EXPECT_FALSE(r.hasHeader("token"));
    ASSERT_TRUE(loadEnded(page->webVIew(), "商务名片"));
    EXPECT_EQ(alert(), nullptr);
    nav->popViewController(false);
  }
}

TEST_F(CreditWebPagesTest, AFailedLoadAlertsAndItsButtonClosesThePage) {
  struct Case {
    const char *name;
    std::function<ui::ViewController *()> make;
  };
  const Case cases[] = {
      {"credit data", [] { return MyVelquorViewController::initWithCUID("8801"); }},
      {"business card", [] { return BusinessCardViewController::initWithCruID("100232"); }},
  };
  // Stopped before a page is pushed, so the connection is refused in both cases and no reply, not
  // even an error page, can arrive.
  host.stop();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ui::ViewController *page = c.make();
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return alert() != nullptr; }, webready::kLoadMs))
        << "no alert for the refused load within " << webready::kLoadMs << " ms";
    EXPECT_FALSE(ui::StatusHud::isVisible());
    EXPECT_EQ(alert()->message(), "加载失败，请稍后再试");
    // The page stays under the alert; only the tap on its button takes it off the stack.
    EXPECT_EQ(nav->topViewController(), page);
    ASSERT_TRUE(alert()->tapButton("好的"));
    // One controller left means that only the fixture's empty bottom page remains. Waiting for it
    // also gives the next case a clean stack.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return nav->viewControllers().size() == 1; }))
        << "the page stayed after the alert's button";
  }
}

TEST_F(CreditWebPagesTest, CreditManagementOpensTheOwnCreditData) {
  auto *page = new ManageMyCreditViewController;
  nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  ASSERT_NE(page->creditButton(), nullptr);
  // The click goes the whole way: the button pushes the credit page, which takes the CUID of the
  // session record and posts it as the form's id.
  page->creditButton()->click();
  auto *credit = qobject_cast<MyVelquorViewController *>(nav->topViewController());
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->CUID(), "C-100231");
  TestHost::Request r;
  ASSERT_TRUE(requestTo("/Public/AppYBP", &r));
  EXPECT_EQ(r.form("id"), "C-100231");
  ASSERT_TRUE(loadEnded(credit->webView(), "信用数据"));
}
