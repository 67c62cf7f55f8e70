// The pull-down refresh view under a real table: a pull past the trigger
// distance, let go, starts one refresh; a short pull or a scroll starts none.
#include <QTest>
#include <gtest/gtest.h>

#include "SlimeRefreshView.h"
#include "TableView.h"

namespace {
struct SlimeRows : ui::TableViewDataSource, ui::TableViewDelegate, SlimeRefreshListener {
  SlimeRefreshView *slime = nullptr;
  int starts = 0;
  int numberOfRowsInSection(ui::TableView *, int) override { return 30; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override {
    return new ui::TableViewCell;
  }
  void scrollViewDidScroll(ui::TableView *) override { slime->onScroll(); }
  void scrollViewDidEndDragging(ui::TableView *) override { slime->onDragEnd(); }
  void onRefreshStart(SlimeRefreshView *) override { ++starts; }
};

void slimeDrag(ui::TableView &table, int dy) {
  const QPoint start(100, 100);
  QTest::mousePress(table.viewport(), Qt::LeftButton, {}, start);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(table.viewport(), start + QPoint(0, dy * step / 4));
  QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, start + QPoint(0, dy));
}
}  // namespace

TEST(SlimeRefreshViewTest, OnlyAFullPullAtTheTopStartsARefresh) {
  ui::TableView table;
  table.resize(320, 400);
  SlimeRows rows;
  rows.slime = new SlimeRefreshView(&table);
  rows.slime->setListener(&rows);
  rows.slime->setMissWhenApplying(true);
  table.setDataSource(&rows);
  table.setDelegate(&rows);
  table.show();

  slimeDrag(table, 30);  // too short
  EXPECT_EQ(rows.starts, 0);
  EXPECT_FALSE(rows.slime->isRefreshing());
  EXPECT_TRUE(rows.slime->isHidden());

  slimeDrag(table, 120);
  EXPECT_EQ(rows.starts, 1);
  EXPECT_TRUE(rows.slime->isRefreshing());
  EXPECT_FALSE(rows.slime->isHidden());
  EXPECT_EQ(table.pullDistance(), 0);
  rows.slime->finishRefresh();
  EXPECT_FALSE(rows.slime->isRefreshing());
  EXPECT_TRUE(rows.slime->isHidden());

  // Scrolled down into the rows: dragging back up to the top is no pull.
  table.setContentOffset(QPoint(0, 300));
  slimeDrag(table, 200);
  EXPECT_EQ(rows.starts, 1);
  table.setDelegate(nullptr);
}
