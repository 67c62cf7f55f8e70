// Pages of the signed-in app, opened the way the app opens them, follow the
// window when the member resizes it: what they placed at load is placed
// again, on the page shown and on pages under another or on another tab.
#include <QTest>

#include "ExpectedGrowth.h"
#include "ApiHttpClient.h"
#include "Button.h"
#include "ChatListViewController.h"
#include "CicleButtonView.h"
#include "CircleVobView.h"
#include "CollectionView.h"
#include "DataCardView.h"
#include "DatingDetailCardCells.h"
#include "DatingDetailSecondTableViewCell.h"
#include "DatingShowDetailViewController.h"
#include "DatingZoneListViewController.h"
#include "FindAndNewViewController.h"
#include "ListInSight.h"
#include "LoginManager.h"
#include <QScrollArea>

#include "MyInfoHeaderCell.h"
#include "MyInformationViewController.h"
#include "PersonalShuoShuoCell.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "RoundImageButton.h"
#include "Screenshots.h"
#include "StandinAppFixture.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"
#include "Window.h"
#include "YMButton.h"
#include "YMTableViewCell.h"
#include "ZoneMainViewController.h"

namespace {

// Run in this order, the sizes make the window both grow (320 to 690 wide) and shrink (690 to
// 375). Going from one loop to the next shrinks it again, from 375 to 320, so a layout that only
// follows growth is caught.
const QSize kSizes[] = {QSize(320, 480), QSize(690, 950), QSize(375, 667)};

// A size the design scales with the width, per point, in a window this size
// (as wide as the page).
double scaledAt(QSize window) { return expectedgrowth::scaled(window.width(), window.height()); }

std::string sizeName(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }

// A widget's rectangle in its window's points.
QRect inWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// "" when `part` lies inside `area` (window points), else what sticks out.
std::string inside(const QWidget *part, const QRect &area, const QString &name) {
  // Both rectangles must be in window points. QRect counts its last pixel as inside: in an area
  // 320 wide starting at 0, a button 40 wide fits at x 280 (last pixel 319) but not at x 281 (last
  // pixel 320). Returning text instead of a bool makes a failed comparison with "" print the
  // part's name and both rectangles.
  const QRect r = inWindow(part);
  if (area.contains(r)) return "";
  return QStringLiteral("%1 at (%2,%3 %4x%5) outside (%6,%7 %8x%9)")
      .arg(name)
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height())
      .arg(area.x())
      .arg(area.y())
      .arg(area.width())
      .arg(area.height())
      .toStdString();
}

// Each test starts with the seed member signed in and the launch requests answered. It then opens
// pages through the hub or the tabs, resizes the real window and compares rectangles in window
// points.
class PagesFollowResizeTest : public StandinAppFixture {
 protected:
  void SetUp() override {
    StandinAppFixture::SetUp();
    // The dating zone and the pictures at the same stand-in as the API.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(standin->httpPort());
    HostConfig::setImageHost(base + QString::fromStdString(Standin::imagePrefix()));
    HostConfig::setDatingHost(base + QString::fromStdString(Standin::datingPrefix()));
    saveLogin("100231", QStringLiteral("张伟"), "13800138001", "zhangwei123");
    launch();
    // Waiting for a failure too ends a refused sign-in at once instead of after ten seconds, and
    // the next check then reports it. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
    ASSERT_EQ(failures, 0);
    settleRequests();
  }
  void TearDown() override {
    StandinAppFixture::TearDown();
    // The screen is reset through a static call, last, once the base fixture has finished its own
    // teardown.
    ui::Screen::reset();
  }
  // Lets the page's requests come back and their answers land.
  void settleRequests() {
    // An empty queue ends this wait at once, so a request that has not been queued yet is not
    // waited for. A test that needs one particular answer has to repeat the call until the data is
    // there, as the own-post test does.
    EXPECT_TRUE(TestSupport::waitUntil(
        [] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; }, 10000))
        << "the page's requests answered";
    // Five steps of half a second move the test clock 2.5 seconds in all, with a settle after
    // each, so that work one step sets off can finish before the next.
    for (int i = 0; i < 5; ++i) {
      clock->advance(0.5);
      settle();
    }
  }
  // Settling here lets callers measure right after the call, without reading rectangles from
  // before the new layout.
  void resizeTo(QSize size) {
    delegate->window()->resize(size);
    settle();
  }
  void keepShot(const QString &name, QSize size) {
    Screenshots::keep(delegate->window()->grab().toImage(),
                      QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
  }
  ui::NavigationController *hubNav() { return delegate->find(); }
  FindAndNewViewController *hub() {
    // The hub is the root of its navigation stack, so index 0 finds it even while other pages
    // cover it. An empty stack or a root of another type gives null.
    return qobject_cast<FindAndNewViewController *>(hubNav()->viewControllers().value(0));
  }
  ui::NavigationController *tabNav(int tab) {
    // Gives null when the index is out of range or the tab holds something other than a navigation
    // controller.
    return qobject_cast<ui::NavigationController *>(delegate->tabBarVC()->viewControllers().value(tab));
  }
  // The part of the window a page shows above the tab bar and below the
  // navigation bar, in window points.
  QRect visibleArea(ui::ViewController *page) {
    // A view that starts above the window is cut off at 0, and a hidden tab bar leaves the area
    // reaching down to the window's bottom. With the view's top at 64 and a visible bar's top at
    // 618 in a window 375 wide, the area is 375 by 554 from y 64, its last row being 617, just
    // above the bar.
    const QRect view = inWindow(page->view());
    const ui::TabBar *bar = delegate->tabBarVC()->tabBar();
    const int bottom = bar->isVisible() ? inWindow(bar).top() : delegate->window()->height();
    const int top = std::max(0, view.top());
    return QRect(0, top, delegate->window()->width(), bottom - top);
  }
  // The hub's ring lies whole in sight above the tab bar, centred across.
  void expectRingFits(const QSize &size) {
    FindAndNewViewController *page = hub();
    ASSERT_TRUE(page);
    const QRect area = visibleArea(page);
    CircleVobView *ring = page->circle();
    const QRect disc = inWindow(ring);
    // QRect's centre is a whole pixel while half the width may not be (187.5 for 375), hence the
    // tolerance of one point.
    EXPECT_NEAR(disc.center().x(), size.width() / 2.0, 1.0);
    // The lower bound keeps a ring from passing merely by being tiny. With a window 320 wide and
    // an area 400 high, the disc must be at least 224 wide.
    EXPECT_GE(disc.width(), std::min(size.width(), area.height()) * 0.7) << "the ring fills what it may";
    for (CicleButtonView *b : ring->btnArray()) EXPECT_EQ(inside(b, area, b->title()), "");
    EXPECT_EQ(inside(ring->buttonCenter(), area, "centre button"), "");
  }
};

TEST_F(PagesFollowResizeTest, HubRingFitsAboveTheTabBarOpenOrUnderAnotherPage) {
  ASSERT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
  for (const QSize size : kSizes) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    keepShot("hub", size);
    expectRingFits(size);
  }
  // Under another page: resized there, the hub places its ring as it shows again.
  hub()->zoneButtonPressed();
  settle();
  ASSERT_TRUE(qobject_cast<ZoneMainViewController *>(hubNav()->topViewController()));
  // Each pass starts with the zone page on top: the window is resized while the hub is covered,
  // the pop uncovers the hub for measuring, and pushing the zone page again sets up the next pass.
  for (const QSize size : kSizes) {
    SCOPED_TRACE("under 特色专区 at " + sizeName(size));
    resizeTo(size);
    hubNav()->popViewController(false);
    settle();
    expectRingFits(size);
    hub()->zoneButtonPressed();
    settle();
  }
}

// Walks down one navigation stack, from the hub to the zones, the dating grid and one profile's
// card. Each page is measured at every size before the next is opened from it, so a page that
// fails to open ends the test there.
TEST_F(PagesFollowResizeTest, ZonesDatingGridAndCardKeepTheirPartsInSight) {
  hub()->zoneButtonPressed();
  settle();
  auto *zones = qobject_cast<ZoneMainViewController *>(hubNav()->topViewController());
  ASSERT_TRUE(zones);
  for (const QSize size : kSizes) {
    SCOPED_TRACE("特色专区 at " + sizeName(size));
    resizeTo(size);
    const QRect area = visibleArea(zones);
    EXPECT_EQ(inside(zones->datingZoneButton(), area, "婚恋专区"), "");
    EXPECT_EQ(inside(zones->datingZoneLabel(), area, "婚恋专区 caption"), "");
    // Designed at x 130 of 320 points, scaled with the width (grown within
    // the window's height above 375), the design in the page's middle.
    const double k = scaledAt(size);
    // The first term is the margin left of the centred design. When k is the width divided by 320
    // it is zero and the button sits at 130 * k. With a smaller k, say 1.5 in a window 690 wide,
    // the design takes 480, the margin is 105 and the button belongs at 105 + 195 = 300.
    EXPECT_NEAR(inWindow(zones->supplyZoneButton()).x(), (size.width() - 320 * k) / 2 + 130 * k, 1.0);
  }

  // Set explicitly so that the click doesn't depend on which size the loop ended with.
  resizeTo(QSize(375, 667));
  QTest::mouseClick(zones->datingZoneButton(), Qt::LeftButton);
  settle();
  auto *list = qobject_cast<DatingZoneListViewController *>(hubNav()->topViewController());
  ASSERT_TRUE(list);
  settleRequests();
  // Without profiles the grid would have no cells whose frames could be compared.
  ASSERT_FALSE(list->dataSource().isEmpty());
  ui::CollectionView *grid = list->collectionView();
  for (const QSize size : kSizes) {
    SCOPED_TRACE("婚恋专区 at " + sizeName(size));
    resizeTo(size);
    keepShot("dating-grid", size);
    // Two profiles a row, side by side inside the grid.
    const QRect first = grid->frameForItemAtIndexPath({0, 0});
    const QRect second = grid->frameForItemAtIndexPath({0, 1});
    EXPECT_EQ(first.top(), second.top()) << "the second profile shares the first one's row";
    EXPECT_LE(second.right(), grid->viewport()->width());
    // A profile is 140 points wide in the 320-point design, so its width must grow by the same
    // factor as the page; one point is allowed for rounding.
    EXPECT_NEAR(first.width(), 140.0 * scaledAt(size), 1.0);
  }

  resizeTo(QSize(375, 667));
  // The frame is asked for again after the resize, because those read in the loop belong to other
  // window sizes. The click goes to the second profile, so the path from a click to the card is
  // covered too.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->frameForItemAtIndexPath({0, 1}).center());
  settle();
  auto *card = qobject_cast<DatingShowDetailViewController *>(hubNav()->topViewController());
  ASSERT_TRUE(card);
  settleRequests();
  ASSERT_TRUE(card->hasData());
  for (const QSize size : kSizes) {
    SCOPED_TRACE("个人资料 at " + sizeName(size));
    resizeTo(size);
    keepShot("dating-card", size);
    ui::TableView *table = card->tableView();
    const QRect area(QPoint(0, 0), delegate->window()->size());
    auto *second = qobject_cast<DatingDetailSecondTableViewCell *>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(second);
    EXPECT_EQ(inside(second->attentionButton(), inWindow(second), "已关注"), "");
    // QRect's right() is the last pixel inside, one less than x plus width. In a row 320 wide the
    // button must end at pixel 299, which leaves pixels 300 to 319, twenty of them, free.
    EXPECT_EQ(second->attentionButton()->geometry().right(), second->width() - 21) << "20 points from the row's right edge";
    // The height of the first row follows the window's width and is cut to a whole number: 256 at
    // 320, 552 at 690 and 300 at 375.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), int(size.width() * 0.8));
    for (int row : {2, 3}) {
      // The card rows can lie below the window, so each is scrolled up into it before its cell is
      // fetched and its place checked against the window.
      table->scrollToRowAtIndexPath({0, row}, ui::TableView::ScrollPosition::Bottom, false);
      settle();
      auto *cardRow = qobject_cast<DatingDetailCardCellBase *>(table->cellForRowAtIndexPath({0, row}));
      ASSERT_TRUE(cardRow);
      ASSERT_TRUE(cardRow->card());
      EXPECT_EQ(inside(cardRow->card(), area, QStringLiteral("card %1").arg(row)), "");
      // The card is 10 points narrower than the window at every size, for example 310 at 320; this
      // part of the design does not scale.
      EXPECT_EQ(cardRow->card()->width(), size.width() - 10);
    }
    // Back to the top, so that the next size starts from the same offset with the first rows in
    // reach again.
    table->setContentOffset(QPoint(0, 0));
  }
}

TEST_F(PagesFollowResizeTest, OwnPostDetailKeepsDeleteAndMenuInSight) {
  LoginManager::sharedManager()->setIsOver(true);
  auto *feed = WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, "");
  hubNav()->pushViewController(feed, false);
  // Until the feed's answer has landed: its request may start only after a
  // first wait on an empty queue has already returned.
  int row = -1;
  // Each try settles the requests and then searches the feed again, since the post's position is
  // known only once the answer is in. If the post never turns up, row stays -1 and the assertion
  // stops the test before it is used as an index.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settleRequests();
    for (int i = 0; i < feed->dataSource().size(); ++i)
      if (feed->dataSource().at(i).toMap().value("ID").toInt() == 50004) row = i;
    return row >= 0;
  }, 10000)) << "张伟's own post is in the feed";
  // The selection handler is called directly, so the post does not have to be scrolled into sight
  // for a click.
  feed->didSelectRowAtIndexPath(feed->mainTable(), {0, row});
  settle();
  auto *page = qobject_cast<WXViewDetailController *>(hubNav()->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    // The table is checked first because it may not exist while the page is still loading.
    return page->mainTable() && !page->isBusy();
  }, 10000));
  for (const QSize size : kSizes) {
    SCOPED_TRACE("动态详情 at " + sizeName(size));
    resizeTo(size);
    // The page may be busy again after a resize, and its cells are measured only once it has
    // finished.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      settle();
      return !page->isBusy();
    }, 10000));
    keepShot("post-detail", size);
    ui::TableView *table = page->mainTable();
    EXPECT_EQ(listinsight::insideWindow(table, size.width()), "");
    auto *cell = qobject_cast<YMTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // The table's viewport is used rather than the window, because a button that the table clips
    // is out of sight even where the window would have room for it.
    const QRect area = inWindow(table->viewport());
    ASSERT_TRUE(cell->deleteButton()->isVisible()) << "his own post offers 删除";
    EXPECT_EQ(inside(cell->deleteButton(), area, "删除"), "");
    EXPECT_EQ(inside(cell->replyBtn(), area, "…"), "");
  }
}

TEST_F(PagesFollowResizeTest, MeHeaderAndMessagesFollowAResizeMadeOnAnotherTab) {
  // Both tabs are opened once beforehand, so that their pages are already loaded and laid out. The
  // resizes below then test pages that must place their parts again, not pages loading for the
  // first time at the new size.
  for (int tab : {AppDelegate::MyTab, AppDelegate::NewsTab}) {
    delegate->tabBarVC()->tapTab(tab);
    settleRequests();
  }
  for (const QSize size : kSizes) {
    SCOPED_TRACE(sizeName(size));
    // Resized on the hub's tab, then each tab shown again.
    delegate->tabBarVC()->tapTab(AppDelegate::FindTab);
    settle();
    resizeTo(size);

    delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
    settle();
    keepShot("me", size);
    auto *me = qobject_cast<MyInformationViewController *>(tabNav(AppDelegate::MyTab)->topViewController());
    ASSERT_TRUE(me);
    MyInfoHeaderCell *header = me->headerCell();
    ASSERT_TRUE(header);
    const QRect window(QPoint(0, 0), size);
    EXPECT_EQ(me->personalHeaderTable()->width(), size.width());
    EXPECT_EQ(inside(header->settingBtn(), window, "设置"), "");
    // The check above would also pass for a button that stayed where the narrow layout put it.
    // This one makes it move along: its right edge must reach at least 280 at 320 and 650 at 690.
    EXPECT_GE(inWindow(header->settingBtn()).right(), size.width() - 40) << "the settings button keeps to the right";
    EXPECT_NEAR(inWindow(header->iconButton()).center().x(), size.width() / 2.0, 1.0);
    EXPECT_EQ(header->nameLabel()->width(), size.width());
    // The row of own posts' thumbnails spans the window too.
    const QList<PersonalShuoShuoCell *> rows = me->view()->findChildren<PersonalShuoShuoCell *>();
    // Without a row the loop below would compare nothing and still pass.
    ASSERT_FALSE(rows.isEmpty());
    for (PersonalShuoShuoCell *row : rows)
      if (row->isVisible()) EXPECT_EQ(row->scrollView()->width(), size.width());

    delegate->tabBarVC()->tapTab(AppDelegate::NewsTab);
    settle();
    keepShot("messages", size);
    auto *news = qobject_cast<ChatListViewController *>(tabNav(AppDelegate::NewsTab)->topViewController());
    ASSERT_TRUE(news);
    ui::TableView *table = nullptr;
    // The page may hold more than one table, so the visible one is measured; if none is visible
    // the pointer stays null and the assertion reports it.
    for (ui::TableView *t : news->view()->findChildren<ui::TableView *>())
      if (t->isVisible()) table = t;
    ASSERT_TRUE(table);
    EXPECT_EQ(listinsight::insideWindow(table, size.width()), "");
    EXPECT_EQ(listinsight::rowsPainted(table), "");
  }
}

}  // namespace
