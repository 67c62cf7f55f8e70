// A long 圈友动态 resized by the member: the rows in sight show the new width
// at once, the first of them stays where it was, and once idle every row has
// the height it has on the same feed opened at that size, with what the
// member changed on a row (an unfolded text, a comment) kept.
#include "FeedFixture.h"
#include "StatusPostFeedStore.h"
#include "WXViewController.h"
#include "YMTableViewCell.h"

namespace {

const QString kResizeListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");

class FeedResizeTest : public FeedFixture {
 protected:
  static constexpr int kPosts = 150;
  WXViewController *openFeed(int request) {
    WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
    if (!waitFor(kResizeListPath, request) || vc->postCount() != kPosts || !vc->mainTable()) return nullptr;
    return vc;
  }
  void resizeWindow(QSize size) {
    window->resize(size);
    QCoreApplication::processEvents();
  }
  static void unfoldFirstRow(WXViewController *vc) {
    YMTextData unfolded = vc->tableDataSource().at(0);
    unfolded.foldOrNot = false;
    vc->changeFoldState(unfolded, 0);
  }
  void expectRowsAsOpenedAfterResizes(QSize start, const std::vector<QSize> &sizes);
};

// The feed opened at `start`, its first row unfolded and the second given a
// comment, then resized to each of `sizes` in turn.
void FeedResizeTest::expectRowsAsOpenedAfterResizes(QSize start, const std::vector<QSize> &sizes) {
  host.on(kResizeListPath, {.body = feedtest::longFeedPage(kPosts, kPosts, true)});
  window->resize(start);
  WXViewController *resized = openFeed(1);
  ASSERT_TRUE(resized);
  ui::TableView *table = resized->mainTable();
  ASSERT_FALSE(resized->tableDataSource().at(0).islessLimit);
  unfoldFirstRow(resized);
  resized->YMReplyInputWithReply(QStringLiteral("写得好"), 1);
  settle();

  int request = 1;
  for (const QSize size : sizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    // Row 40 at the top, 10 pixels of it above.
    table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 40}).top() + 10));
    settle();
    ASSERT_EQ(table->indexPathsForVisibleRows().value(0), (ui::IndexPath{0, 40}));
    const double fraction = 10.0 / table->rectForRowAtIndexPath({0, 40}).height();

    resizeWindow(size);
    const int w = table->viewport()->width();
    ASSERT_EQ(w, size.width());
    // Rows far from sight wait; those in sight show the new size at once.
    EXPECT_FALSE(resized->tableDataSource().isMeasured(kPosts - 1)) << "every row was measured in the resize";
    ASSERT_FALSE(table->visibleCells().isEmpty());
    for (ui::TableViewCell *c : table->visibleCells()) {
      const auto *cell = static_cast<YMTableViewCell *>(c);
      EXPECT_EQ(cell->width(), w);
      EXPECT_EQ(cell->ymData().layoutWidth(), w) << "a row in sight still laid out for the old width";
    }
    const auto topRowStays = [&](const char *when) {
      EXPECT_EQ(table->indexPathsForVisibleRows().value(0), (ui::IndexPath{0, 40})) << when;
      const QRect r = table->rectForRowAtIndexPath({0, 40});
      EXPECT_NEAR(table->contentOffset().y(), r.top() + fraction * r.height(), 1.0) << when;
    };
    topRowStays("at once");

    ASSERT_TRUE(feedtest::allRowsMeasured(table));
    topRowStays("once idle");
    // Models made to measure rows went again; the changed ones stayed.
    EXPECT_LE(resized->contentDataSource().heldModels(), StatusPostLayouts::kKeptLayouts + 2);
    EXPECT_FALSE(resized->tableDataSource().at(0).foldOrNot);
    ASSERT_EQ(resized->tableDataSource().at(1).messageBody()->posterReplies.size(), 1);

    // The same feed opened at this size, with the same changes.
    WXViewController *opened = openFeed(++request);
    ASSERT_TRUE(opened);
    unfoldFirstRow(opened);
    opened->YMReplyInputWithReply(QStringLiteral("写得好"), 1);
    settle();
    ui::TableView *openedTable = opened->mainTable();
    ASSERT_TRUE(feedtest::allRowsMeasured(openedTable));
    int wrong = 0;
    for (int row = 0; row < kPosts; ++row) {
      const double h = resized->heightForRowAtIndexPath(table, {0, row});
      if (h != opened->heightForRowAtIndexPath(openedTable, {0, row}) ||
          table->rectForRowAtIndexPath({0, row}) != openedTable->rectForRowAtIndexPath({0, row})) {
        ++wrong;
        ADD_FAILURE() << "row " << row << ": " << h << " resized, "
                      << opened->heightForRowAtIndexPath(openedTable, {0, row}) << " opened at this size";
      }
      if (wrong > 5) break;
    }
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(FeedResizeTest, RowsTakeTheHeightsOfTheFeedOpenedAtThatSize) {
  expectRowsAsOpenedAfterResizes({375, 667}, {{690, 950}, {320, 480}});
}

// A wide window made shorter grows its rows less (their growth is bounded by
// the window's height), with no change of width.
TEST_F(FeedResizeTest, AWideWindowMadeShorterGivesTheHeightsOfTheFeedOpenedAtThatSize) {
  expectRowsAsOpenedAfterResizes({1200, 900}, {{1200, 720}, {1280, 720}});
}

// A row is laid out once at each width: a row in sight takes its height
// from the layout its cell then shows, not from one made for its height
// alone and let go.
TEST_F(FeedResizeTest, EachRowIsLaidOutOnceAtEachWidth) {
  host.on(kResizeListPath, {.body = feedtest::longFeedPage(kPosts, kPosts, true)});
  window->resize(375, 667);
  WXViewController *vc = openFeed(1);
  ASSERT_TRUE(vc);
  ui::TableView *table = vc->mainTable();
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 40}).top() + 10));
  settle();
  const StatusPostLayouts &layouts = vc->tableDataSource();
  const auto measuredRows = [&] {
    int n = 0;
    for (int row = 0; row < kPosts; ++row) n += layouts.isMeasured(row) ? 1 : 0;
    return n;
  };
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    const qint64 made = layouts.layoutsMade();
    resizeWindow(size);
    ASSERT_FALSE(table->visibleCells().isEmpty());
    for (ui::TableViewCell *c : table->visibleCells())
      ASSERT_EQ(static_cast<YMTableViewCell *>(c)->ymData().layoutWidth(), size.width());
    EXPECT_EQ(layouts.layoutsMade() - made, measuredRows()) << "a row was laid out twice at the new width";
    ASSERT_TRUE(feedtest::allRowsMeasured(table));
    EXPECT_EQ(layouts.layoutsMade() - made, kPosts) << "once idle";
  }
}

}  // namespace
