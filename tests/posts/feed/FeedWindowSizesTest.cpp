// 圈友动态 as the hub opens it, in a window the member resizes: the list
// fills the page at every size, every row it scrolls to is painted across
// the list's width, a row's follow button stays inside the row, and the
// title's search icon stays clear of the "+".
#include <QPushButton>
#include <QTest>

#include "ImSeedSession.h"
#include "ListInSight.h"
#include "LoginManager.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "Screen.h"
#include "Screenshots.h"
#include "StandinWindowFixture.h"
#include "WXViewController.h"
#include "Window.h"
#include "YMTableViewCell.h"

namespace feedwindowsizes {

class FeedWindowSizesTest : public StandinWindowFixture {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    pointAtStandin();
    openWindow(4, 2);  // the hub's tab
  }
  void TearDown() override {
    closeWindow();
    ui::Screen::reset();
  }
  void resizeWindow(const QSize &size) {
    window->resize(size);
    QCoreApplication::processEvents();
  }
};

TEST_F(FeedWindowSizesTest, CircleFriendsFeedPaintsEveryRowAtEverySize) {
  StandinWindowFixture::signIn(imseed::kZhang.phone, imseed::kZhang.password);
  LoginManager::sharedManager()->setIsOver(true);
  auto *feed = qobject_cast<WXViewController *>(
      pages::make(pages::StatusFeed{pages::StatusFeed::kCircleFriendsFeed, QString("")}));
  ASSERT_NE(feed, nullptr);
  nav->pushViewController(feed, false);
  ASSERT_TRUE(until([&] { return !feed->isLoading() && feed->mainTable() && feed->postCount() >= 6; }));

  // Opened at the phone's size, then the member resizes the window.
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    resizeWindow(size);
    ui::TableView *table = feed->mainTable();
    EXPECT_EQ(listinsight::insideWindow(table, size.width()), "");
    EXPECT_EQ(table->viewport()->height(), feed->view()->height()) << "the list fills the page";
    EXPECT_EQ(listinsight::scrollThrough(table), "");
    EXPECT_EQ(listinsight::endsAboveBars(table), "");
    // Rows reflow: what keeps to the right edge stays inside the row.
    table->setContentOffset(QPoint(0, 0));
    QCoreApplication::processEvents();
    int follows = 0;
    for (ui::TableViewCell *c : table->visibleCells()) {
      auto *cell = static_cast<YMTableViewCell *>(c);
      if (cell->attentionButton()->isHidden()) continue;
      ++follows;
      EXPECT_LE(cell->attentionButton()->geometry().right(), cell->width() - 1);
      EXPECT_GE(cell->attentionButton()->x(), cell->width() / 2);
    }
    EXPECT_GT(follows, 0) << "rows of others offer a follow button";
    // The title's search icon and the "+" keep apart.
    ui::NavigationBar *bar = nav->navigationBar();
    auto *search = feed->navigationItem()->titleView()->findChild<QPushButton *>("shoushuo");
    ASSERT_NE(search, nullptr);
    const int searchRight = search->mapTo(bar, QPoint(search->width() - 1, 0)).x();
    EXPECT_LT(searchRight, bar->rightButton()->x()) << "the search icon lies under the \"+\"";
    EXPECT_LE(searchRight, bar->width() - 1);
    Screenshots::keep(window->grab().toImage(),
                      QStringLiteral("circle-friends-feed-%1x%2.png").arg(size.width()).arg(size.height()));
  }
}

}  // namespace feedwindowsizes
