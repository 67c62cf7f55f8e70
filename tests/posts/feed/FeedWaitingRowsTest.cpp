// A long 圈友动态 just resized, while the rows out of sight still wait for
// their heights: a drag keeps the post under the finger, back from a post
// returns to the post the member left, and the next page adds its rows
// without measuring the waiting ones; the first post in sight stays.
#include <QScrollBar>
#include <QTest>

#include "FeedFixture.h"
#include "LoginManager.h"
#include "StatusPostFeedStore.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"

namespace {

const QString kWaitingListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");

class FeedWaitingRowsTest : public FeedFixture {
 protected:
  // Long enough that the idle work cannot reach the middle within the few
  // turns of the event loop a case takes before it looks.
  static constexpr int kPosts = 1000;
  static constexpr int kMiddle = kPosts / 2;

  // The feed at 375 x 667 with `row` at the top, 10 pixels of it above.
  WXViewController *openFeedAt(int row) {
    window->resize(375, 667);
    QCoreApplication::processEvents();
    WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
    if (!waitFor(kWaitingListPath, 1) || vc->postCount() != kPosts || !vc->mainTable()) return nullptr;
    ui::TableView *table = vc->mainTable();
    table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, row}).top() + 10));
    settle();
    return vc;
  }
  // The member takes the window to 690 x 950: the rows out of sight wait.
  void widen() {
    window->resize(690, 950);
    QCoreApplication::processEvents();
  }
  // The post of the first row in sight and where its top is on screen.
  struct Place {
    QString post;
    int top = 0;
  };
  static Place placeOf(WXViewController *vc) {
    ui::TableView *table = vc->mainTable();
    const ui::IndexPath first = table->indexPathsForVisibleRows().value(0);
    return {vc->records().idAt(first.row), table->rectForRowAtIndexPath(first).top() - table->contentOffset().y()};
  }
  static ::testing::AssertionResult samePlace(const Place &was, const Place &now) {
    if (was.post == now.post && std::abs(was.top - now.top) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "post " << now.post.toStdString() << " at " << now.top << " in sight, not post "
                                         << was.post.toStdString() << " at " << was.top;
  }
  // Rows well above `row` (beyond the half screen measured with the rows in
  // sight) still wait: the idle work, which runs from the first row down,
  // has not reached it.
  static bool notReached(WXViewController *vc, int row) { return !vc->tableDataSource().isMeasured(row - 20); }
};

// The finger pressed at once after the resize and moved 20 pixels, the idle
// work left to end, then 10 more: the post under the finger stays under it.
TEST_F(FeedWaitingRowsTest, ADragStartedWhileRowsWaitKeepsThePostUnderTheFinger) {
  host.on(kWaitingListPath, {.body = feedtest::longFeedPage(kPosts, kPosts)});
  WXViewController *vc = openFeedAt(kMiddle);
  ASSERT_TRUE(vc);
  ui::TableView *table = vc->mainTable();
  widen();
  ASSERT_TRUE(notReached(vc, kMiddle));
  // At the list's left edge, beside every part of a row that takes a tap.
  const QPoint press(2, table->viewport()->height() / 2);
  const auto under = [&](int travel) {
    const int y = press.y() + travel + table->contentOffset().y();
    const ui::IndexPath row = table->indexPathForRowAtPoint(QPoint(press.x(), y));
    return Place{vc->records().idAt(row.row), y - table->rectForRowAtIndexPath(row).top()};
  };
  const Place held = under(0);
  const auto at = [&](int travel) { return table->viewport()->mapTo(window.get(), press + QPoint(0, travel)); };
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at(0));
  QTest::mouseMove(window->windowHandle(), at(20));
  EXPECT_TRUE(samePlace(held, under(20))) << "at once";
  ASSERT_TRUE(feedtest::allRowsMeasured(table));
  EXPECT_TRUE(samePlace(held, under(20))) << "once idle";
  QTest::mouseMove(window->windowHandle(), at(30));
  EXPECT_TRUE(samePlace(held, under(30))) << "moved on once idle";
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at(30));
}

// A post opened right after the resize and back: the feed shows the post the
// member left where it was, whether or not the idle work had reached it.
class FeedBackCases : public FeedWaitingRowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FeedBackCases, BackFromAPostReturnsToThePostLeft) {
  const bool idleFirst = GetParam();
  // The post opened asks its record again; the answer is held, as a slow host's.
  host.onSequence(kWaitingListPath, {{.body = feedtest::longFeedPage(kPosts, kPosts)}, {.hold = true}});
  LoginManager::sharedManager()->setIsOver(true);
  WXViewController *vc = openFeedAt(kMiddle);
  ASSERT_TRUE(vc);
  ui::TableView *table = vc->mainTable();
  widen();
  if (idleFirst) ASSERT_TRUE(feedtest::allRowsMeasured(table));
  const Place left = placeOf(vc);
  const ui::IndexPath first = table->indexPathsForVisibleRows().value(0);
  const QRect row = table->rectForRowAtIndexPath(first).translated(0, -table->contentOffset().y());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    table->viewport()->mapTo(window.get(), QPoint(2, row.center().y())));
  ASSERT_NE(qobject_cast<WXViewDetailController *>(top()), nullptr) << "the tap opened no post";
  if (!idleFirst) ASSERT_TRUE(notReached(vc, kMiddle));
  hubNav->popViewController(false);
  ASSERT_EQ(top(), vc);
  EXPECT_TRUE(samePlace(left, placeOf(vc))) << "at once";
  if (!idleFirst) EXPECT_GT(table->rowsToMeasure(), 0) << "the back measured every row at once";
  ASSERT_TRUE(feedtest::allRowsMeasured(table));
  EXPECT_TRUE(samePlace(left, placeOf(vc))) << "once idle";
}

INSTANTIATE_TEST_SUITE_P(Idle, FeedBackCases, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "TheIdleWorkOver" : "TheIdleWorkShortOfTheRow");
                         });

// The next page lands right after a resize: its rows are added and measured,
// the rows that wait keep waiting, and the first post in sight stays.
TEST_F(FeedWaitingRowsTest, TheNextPageAfterAResizeLeavesTheWaitingRowsWaiting) {
  host.onSequence(kWaitingListPath, {{.body = feedtest::longFeedPage(kPosts, kPosts)},
                                     {.body = feedtest::longFeedPage(kPosts + 1000, 20), .hold = true}});
  WXViewController *vc = openFeedAt(40);
  ASSERT_TRUE(vc);
  ui::TableView *table = vc->mainTable();
  vc->tableViewLoadMoreData();
  ASSERT_TRUE(host.waitForHeld(1));
  widen();
  const Place before = placeOf(vc);
  // What the list holds the moment the page's rows are in it.
  qsizetype waitingThen = -1;
  bool lastOldRowMeasuredThen = true;
  QObject::connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, table, [&] {
    if (waitingThen >= 0 || table->numberOfRowsInSection(0) != kPosts + 20) return;
    waitingThen = table->rowsToMeasure();
    lastOldRowMeasuredThen = vc->tableDataSource().isMeasured(kPosts - 1);
  });
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return vc->postCount() == kPosts + 20 && !vc->isLoading(); }, kWaitMs));
  ASSERT_EQ(table->numberOfRowsInSection(0), kPosts + 20);
  EXPECT_GT(waitingThen, 0) << "the page's rows came with every waiting row measured at once";
  EXPECT_FALSE(lastOldRowMeasuredThen);
  for (int row = kPosts; row < kPosts + 20; ++row) {
    EXPECT_TRUE(vc->tableDataSource().isMeasured(row)) << row;
    EXPECT_NEAR(table->geometry().rowHeight({0, row}), vc->heightForRowAtIndexPath(table, {0, row}), 1.0 / 64) << row;
  }
  EXPECT_TRUE(samePlace(before, placeOf(vc))) << "at once";
  ASSERT_TRUE(feedtest::allRowsMeasured(table));
  EXPECT_TRUE(samePlace(before, placeOf(vc))) << "once idle";
}

}  // namespace
