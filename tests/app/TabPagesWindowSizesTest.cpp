// Each tab's first page of the signed-in app at three window sizes: every
// list on it lies inside the window, paints every row it scrolls to, and
// ends above the tab bar.
#include <QTest>
#include <QtMath>

#include "ApiHttpClient.h"
#include "CircleVobView.h"
#include "FindAndNewViewController.h"
#include "ListInSight.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "Screen.h"
#include "Screenshots.h"
#include "StandinAppFixture.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Window.h"

namespace {

// Signs the app in, resizes its window and checks where things end up on the pages. The tests that
// need a member save a login before launching, then wait for the login outcome and for the page's
// requests, because rows that arrive late would change what is measured. Each size follows the
// same order: resize, settle, keep a screenshot, then measure. The smallest-size test needs only a
// launched window and signs nobody in.
class TabPagesWindowSizesTest : public StandinAppFixture {
 protected:
  void TearDown() override {
    StandinAppFixture::TearDown();
    ui::Screen::reset();
  }
  // Lets the page's requests come back and their answers land.
  void settleRequests() {
    // Waits up to 5 seconds for the shared client's queue to run empty. A timeout is recorded as a
    // failure, but the test goes on.
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; }, 5000))
        << "the page's requests answered";
    // Moves the test clock 2.5 seconds in five steps, settling after each, so that work started by
    // one step can still come due in a later one.
    for (int i = 0; i < 5; ++i) {
      clock->advance(0.5);
      settle();
    }
  }
  // The shown lists of the selected tab's page.
  QList<ui::TableView *> shownLists() {
    QList<ui::TableView *> out;
    ui::ViewController *tab = delegate->tabBarVC()->selectedViewController();
    auto *nav = qobject_cast<ui::NavigationController *>(tab);
    // A tab may hold a navigation controller or a bare page. The cast gives null for the bare
    // page, and the tab's own controller is then the page.
    ui::ViewController *page = nav ? nav->topViewController() : tab;
    if (!page) return out;
    // The search goes through all levels of child views, so hidden or zero-sized lists turn up too
    // and have to be filtered out.
    for (ui::TableView *t : page->view()->findChildren<ui::TableView *>())
      if (t->isVisible() && t->width() > 0 && t->height() > 0) out << t;
    return out;
  }
};

TEST_F(TabPagesWindowSizesTest, EveryTabsListPaintsItsRowsAndEndsAboveTheTabBar) {
  saveLogin("100231", QStringLiteral("张伟"), "13800138001", "zhangwei123");
  launch();
  // Waiting for either outcome lets a refused login end the wait at once, and the next line then
  // stops the test.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
  ASSERT_EQ(failures, 0);
  settleRequests();
  ui::Window *window = delegate->window();
  int listsSeen = 0;
  for (int tab : {AppDelegate::NewsTab, AppDelegate::PersonTab, AppDelegate::FindTab, AppDelegate::SupplyTab,
                  AppDelegate::MyTab}) {
    delegate->tabBarVC()->tapTab(tab);
    settleRequests();
    ASSERT_EQ(delegate->tabBarVC()->selectedIndex(), tab);
    for (const QSize size : {QSize(320, 480), QSize(690, 950), QSize(375, 667)}) {
      const std::string where =
          QStringLiteral("tab %1 at %2x%3").arg(tab).arg(size.width()).arg(size.height()).toStdString();
      SCOPED_TRACE(where);
      window->resize(size);
      settle();
      // Taken before the checks below scroll the lists, so the picture shows the page as it opened
      // at this size.
      Screenshots::keep(window->grab().toImage(),
                        QStringLiteral("tab%1-%2x%3.png").arg(tab).arg(size.width()).arg(size.height()));
      for (ui::TableView *table : shownLists()) {
        ++listsSeen;
        EXPECT_EQ(listinsight::insideWindow(table), "");
        EXPECT_EQ(listinsight::scrollThrough(table), "");
        EXPECT_EQ(listinsight::endsAboveBars(table, {delegate->tabBarVC()->tabBar()}), "");
        // Back to the top after scrolling through, so the next size starts from the same position.
        table->setContentOffset(QPoint(0, 0));
      }
    }
  }
  // Without this the test would pass if no list were ever found. A list counts once per size, so
  // three lists shown at all three sizes make 9.
  EXPECT_GE(listsSeen, 9) << "the lists of the messages, contacts, followers and me tabs";
}

// The window goes no smaller than the phone the pages are laid out for.
TEST_F(TabPagesWindowSizesTest, TheWindowTakesNoSizeBelowThePagesSmallest) {
  launch();
  ui::Window *window = delegate->window();
  ASSERT_NE(window, nullptr);
  for (const QSize asked : {QSize(100, 100), QSize(300, 700), QSize(500, 400)}) {
    window->resize(asked);
    settle();
    // Width and height are raised separately: 100x100 becomes 320x480, 300x700 becomes 320x700 and
    // 500x400 becomes 500x480.
    EXPECT_EQ(window->size(), asked.expandedTo(QSize(320, 480)));
  }
}

// The hub's ring stays below the "诚信圈" title, whatever the window's shape.
TEST_F(TabPagesWindowSizesTest, TheHubsRingStaysBelowItsTitle) {
  saveLogin("100231", QStringLiteral("张伟"), "13800138001", "zhangwei123");
  launch();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
  ASSERT_EQ(failures, 0);
  settleRequests();
  delegate->tabBarVC()->tapTab(AppDelegate::FindTab);
  settleRequests();
  auto *nav = qobject_cast<ui::NavigationController *>(delegate->tabBarVC()->selectedViewController());
  ASSERT_NE(nav, nullptr);
  auto *hub = qobject_cast<FindAndNewViewController *>(nav->topViewController());
  ASSERT_NE(hub, nullptr);
  ui::Window *window = delegate->window();
  // Includes wide, low shapes such as 900x480, where a ring sized by the width alone would not fit
  // the height.
  for (const QSize size : {QSize(320, 480), QSize(690, 950), QSize(1200, 900), QSize(900, 480), QSize(375, 667)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window->resize(size);
    settle();
    // The title's drop-in has ended.
    clock->advance(1.5);
    settle();
    Screenshots::keep(window->grab().toImage(),
                      QStringLiteral("hub-%1x%2.png").arg(size.width()).arg(size.height()));
    const QRect title = hub->i()->geometry();
    const QRectF ring = hub->circle()->frame();
    ASSERT_GT(title.height(), 0);
    // QRect's bottom() is the last row inside the title, so the ring may start one below it: a
    // title at 20 with height 30 has bottom 49, and 50 is the first free row.
    EXPECT_GE(ring.top(), title.bottom() + 1) << "ring at " << ring.top() << ", title down to " << title.bottom();
    EXPECT_GT(ring.height(), 0);
    // Above the tab bar.
    ui::TabBar *bar = delegate->tabBarVC()->tabBar();
    // Both edges are mapped to the window, since they are measured in different views. The ring's
    // fractional bottom is rounded up, so 400.2 counts as 401.
    EXPECT_LE(hub->view()->mapTo(window, QPoint(0, qCeil(ring.bottom()))).y(), bar->mapTo(window, QPoint(0, 0)).y());
  }
}

}  // namespace
