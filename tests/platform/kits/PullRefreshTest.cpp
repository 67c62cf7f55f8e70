// Pull-to-refresh on a table: each edge runs its action once until it is
// ended, a table without content takes both drags, and the helper goes with
// its table.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "CollectionView.h"
#include "PullRefresh.h"
#include "TableView.h"

namespace {

struct RowsSource : ui::TableViewDataSource {
  int rows = 0;
  int numberOfRowsInSection(ui::TableView *, int) override { return rows; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override {
    return new ui::TableViewCell;
  }
};

// Plays a whole drag of dy pixels, down if positive and up if negative. It moves in steps of 10,
// so dy = -100 gives moves at -10, -20 and on to -100, then the release there. With a dy that is
// no multiple of 10, such as 35, the moves stop at 30 and the release is at 35.
void drag(QWidget *vp, QPoint from, int dy) {
  QTest::mousePress(vp, Qt::LeftButton, {}, from);
  const int step = dy > 0 ? 10 : -10;
  for (int d = step; std::abs(d) <= std::abs(dy); d += step) QTest::mouseMove(vp, from + QPoint(0, d));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(0, dy));
}

TEST(PullRefresh, EachEdgeRunsOnceUntilEnded) {
  ui::TableView table;
  RowsSource source;
  source.rows = 50;
  table.setDataSource(&source);
  table.resize(320, 400);
  table.show();
  table.reloadData();
  int down = 0, up = 0;
  PullRefresh::addPullDown(&table, [&] { ++down; });
  PullRefresh::addPullUp(&table, [&] { ++up; });
  QWidget *vp = table.viewport();

  drag(vp, {100, 50}, 100);
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(PullRefresh::isPullingDown(&table));
  drag(vp, {100, 50}, 100);
  // The first refresh has not been ended, so a second full pull is ignored. endPullDown() has to
  // be called before the edge can fire again.
  EXPECT_EQ(down, 1);  // still refreshing
  PullRefresh::endPullDown(&table);
  EXPECT_FALSE(PullRefresh::isPullingDown(&table));
  drag(vp, {100, 50}, 30);  // too short
  // The earlier refresh is over by now, so the length of 30 alone keeps the action from running.
  EXPECT_EQ(down, 1);

  // In the middle of the list a drag just scrolls.
  table.setContentOffset(QPoint(0, 300));
  // At this offset there are still rows below, so the upward drag has something to scroll and is
  // not taken as a pull at the bottom edge.
  drag(vp, {100, 200}, -100);
  drag(vp, {100, 200}, 100);
  EXPECT_EQ(up, 0);

  // At the scroll bar's maximum an upward drag can't scroll further, which turns the same 100
  // pixels into a pull.
  table.setContentOffset(QPoint(0, table.verticalScrollBar()->maximum()));
  drag(vp, {100, 350}, -100);
  EXPECT_EQ(up, 1);
  EXPECT_TRUE(PullRefresh::isPullingUp(&table));
  PullRefresh::endPullUp(&table);
  // Two wheel notches past the bottom count as a drag.
  for (int i = 0; i < 2; ++i) {
    // An angle delta of -120 is one notch towards the bottom. The pixel delta is null and there is
    // no scroll phase, as with a plain mouse wheel, so no release event marks the end of the
    // gesture.
    QWheelEvent wheel(QPointF(100, 200), vp->mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
  }
  EXPECT_EQ(up, 2);
}

TEST(PullRefresh, AnEmptyTableTakesBothDragsAndTheHelperGoesWithTheTable) {
  // Made on the heap so that the test can delete it halfway and watch what becomes of the helper.
  auto *table = new ui::TableView;
  RowsSource source;
  table->setDataSource(&source);
  table->resize(320, 400);
  table->show();
  table->reloadData();
  int down = 0, up = 0;
  PullRefresh::addPullDown(table, [&] { ++down; });
  PullRefresh::addPullUp(table, [&] { ++up; });
  drag(table->viewport(), {100, 100}, 80);
  // The pull-down from the drag before has not been ended, yet the pull-up still runs: the two
  // edges keep separate states.
  drag(table->viewport(), {100, 300}, -80);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(up, 1);
  QPointer<PullRefresh> helper(PullRefresh::of(table));
  ASSERT_TRUE(helper);
  delete table;
  EXPECT_FALSE(helper);
  // Ending on a table that never had one does nothing.
  ui::TableView plain;
  PullRefresh::endPullDown(&plain);
  PullRefresh::endPullUp(&plain);
  EXPECT_FALSE(PullRefresh::isPullingDown(&plain));
}

struct ItemsSource : ui::CollectionViewDataSource {
  int items = 0;
  int numberOfItemsInSection(ui::CollectionView *, int) override { return items; }
  ui::CollectionViewCell *cellForItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &) override {
    return new ui::CollectionViewCell;
  }
};

TEST(PullRefresh, AGridPullsDownAtItsTopOnlyAndFromCode) {
  ui::CollectionView grid;
  ItemsSource source;
  source.items = 60;
  // Two items of 140 are the most that fit in 320 less the side insets of 15 each. 60 items thus
  // need at least 30 rows, or 6300 pixels, so offset 600 is well away from both ends.
  grid.collectionViewLayout().setItemSize({140, 210});
  grid.collectionViewLayout().setSectionInset(QMarginsF(15, 10, 15, 10));
  grid.setDataSource(&source);
  grid.resize(320, 500);
  grid.show();
  grid.reloadData();
  ASSERT_GT(grid.verticalScrollBar()->maximum(), 1000);
  int down = 0;
  PullRefresh::addPullDown(&grid, [&] { ++down; });
  QWidget *vp = grid.viewport();
  drag(vp, {100, 50}, 100);
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(PullRefresh::isPullingDown(&grid));
  // The search is limited to direct children, so labels inside the viewport or its cells can't be
  // found by mistake.
  QLabel *strip = grid.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->text(), "正在刷新...");
  PullRefresh::endPullDown(&grid);
  // The strip is hidden and not deleted when the refresh ends, so the pointer found above is still
  // valid here.
  EXPECT_FALSE(strip->isVisible());

  grid.setContentOffset(QPoint(0, 600));
  drag(vp, {100, 100}, 100);
  EXPECT_EQ(down, 1) << "a drag in the middle scrolls";
  // 600 less the 100 pixels of the drag: the whole movement went into scrolling.
  EXPECT_EQ(grid.contentOffset().y(), 500);

  PullRefresh::of(&grid)->beginPullDown();
  // The second call comes while the first refresh is still running and has no effect, so the count
  // goes from 1 to 2 and not to 3.
  PullRefresh::of(&grid)->beginPullDown();
  EXPECT_EQ(down, 2) << "once until ended";
}

}  // namespace
