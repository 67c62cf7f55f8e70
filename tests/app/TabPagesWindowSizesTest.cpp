// Each tab's first page of the signed-in app at three window sizes: every
// list on it lies inside the window, paints every row it scrolls to, and
// ends above the tab bar.
#include <QTest>

#include "ApiHttpClient.h"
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

class TabPagesWindowSizesTest : public StandinAppFixture {
 protected:
  void TearDown() override {
    StandinAppFixture::TearDown();
    ui::Screen::reset();
  }
  // Lets the page's requests come back and their answers land.
  void settleRequests() {
    TestSupport::waitUntil([] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; }, 5000);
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
    ui::ViewController *page = nav ? nav->topViewController() : tab;
    if (!page) return out;
    for (ui::TableView *t : page->view()->findChildren<ui::TableView *>())
      if (t->isVisible() && t->width() > 0 && t->height() > 0) out << t;
    return out;
  }
};

TEST_F(TabPagesWindowSizesTest, EveryTabsListPaintsItsRowsAndEndsAboveTheTabBar) {
  saveLogin("100231", QStringLiteral("张伟"), "13800138001", "zhangwei123");
  launch();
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
      Screenshots::keep(window->grab().toImage(),
                        QStringLiteral("tab%1-%2x%3.png").arg(tab).arg(size.width()).arg(size.height()));
      for (ui::TableView *table : shownLists()) {
        ++listsSeen;
        EXPECT_EQ(listinsight::insideWindow(table), "");
        EXPECT_EQ(listinsight::scrollThrough(table), "");
        EXPECT_EQ(listinsight::endsAboveBars(table, {delegate->tabBarVC()->tabBar()}), "");
        table->setContentOffset(QPoint(0, 0));
      }
    }
  }
  EXPECT_GE(listsSeen, 9) << "the lists of the messages, contacts, followers and me tabs";
}

}  // namespace
