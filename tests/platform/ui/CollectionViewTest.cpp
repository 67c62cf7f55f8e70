// The grid: the flow layout with its insets and spacing, items from the
// delegate or the layout, only visible items as widgets (reused by
// identifier), drag scrolling and taps that select.
#include <gtest/gtest.h>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "CollectionView.h"
#include "UiFixture.h"

namespace {

// Remembers the row it was last filled for and how often it was made ready for reuse, so a test
// can tell a recycled cell with stale content from one filled again.
struct GridItem : ui::CollectionViewCell {
  explicit GridItem(const QString &id) : ui::CollectionViewCell(id) {}
  int shown = -1;
  int reuses = 0;
  void prepareForReuse() override { ++reuses; }
};

// One object is both data source and delegate. counts holds one entry per section, so a test
// changes the grid by assigning it and calling reloadData.
struct GridSource : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
  std::vector<int> counts{10};
  int made = 0;
  QList<ui::IndexPath> taps;
  bool delegateSizes = false;
  int numberOfSectionsInCollectionView(ui::CollectionView *) override { return int(counts.size()); }
  int numberOfItemsInSection(ui::CollectionView *, int s) override { return counts[size_t(s)]; }
  ui::CollectionViewCell *cellForItemAtIndexPath(ui::CollectionView *cv, const ui::IndexPath &p) override {
    // A null result means no cell is waiting for reuse, and one must be made here. The cast holds
    // because GridItem is the one type created under "Item".
    auto *cell = static_cast<GridItem *>(cv->dequeueReusableCellWithReuseIdentifier("Item", p));
    if (!cell) {
      cell = new GridItem("Item");
      ++made;
    }
    // Set for new and reused cells alike, since a reused one still carries its former row.
    cell->shown = p.row;
    return cell;
  }
  // A size of (-1, -1) leaves the item to the layout's item size. With delegateSizes on, even rows
  // are 60 wide and odd ones 100.
  QSizeF sizeForItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &p) override {
    return delegateSizes ? QSizeF(p.row % 2 ? 100 : 60, 40) : QSizeF(-1, -1);
  }
  void didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &p) override { taps << p; }
};

class CollectionViewTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    grid = std::make_unique<ui::CollectionView>(QRect(0, 0, 320, 480), window.get());
    grid->collectionViewLayout().setItemSize({140, 210});
    grid->collectionViewLayout().setSectionInset(QMarginsF(15, 10, 15, 10));
    grid->setDataSource(&source);
    grid->setDelegate(&source);
    grid->show();
    grid->reloadData();
  }
  void TearDown() override {
    // The grid sits on the fixture's window, so it is destroyed before the fixture takes that
    // down; a Qt parent deletes its children, and the unique_ptr would then delete the grid again.
    grid.reset();
    UiFixture::TearDown();
  }
  GridSource source;
  std::unique_ptr<ui::CollectionView> grid;
};

TEST_F(CollectionViewTest, FlowLayoutFillsRowsInsideTheInsets) {
  // 290 points between the insets: two 140-point items, the room left between them.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), QRect(15, 10, 140, 210));
  // 320 - 15 - 15 leaves 290, two items take 280, and the remaining 10 put the second at 15 + 140
  // + 10 = 165.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), QRect(165, 10, 140, 210));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), QRect(15, 230, 140, 210));
  // Ten items make five rows with four gaps between the top and bottom insets: 1110 in all.
  EXPECT_EQ(grid->contentHeight(), 10 + 5 * 210 + 4 * 10 + 10);
  source.counts = {3, 0, 1};
  grid->reloadData();
  // A last row of one stays at the left; each section brings its insets.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), QRect(15, 230, 140, 210));
  // Section 0 has two rows and ends at 10 + 210 + 10 + 210 + 10 = 450. The empty section 1 still
  // adds its two insets, up to 470, and the top inset of section 2 puts its item at 480.
  EXPECT_EQ(grid->frameForItemAtIndexPath({2, 0}), QRect(15, 450 + 10 + 10 + 10, 140, 210));
  EXPECT_EQ(grid->frameForItemAtIndexPath({1, 0}), QRect());
  EXPECT_EQ(grid->numberOfItemsInSection(1), 0);
  EXPECT_EQ(grid->indexPathForItemAtPoint({200, 500}), ui::IndexPath{}) << "right of a lone item";
  EXPECT_EQ(grid->indexPathForItemAtPoint({20, 500}), (ui::IndexPath{2, 0}));
  EXPECT_EQ(grid->indexPathForItemAtPoint({160, 100}), ui::IndexPath{}) << "the gap between items is no item";
}

// A full row spreads over the width; a shorter last row keeps the columns
// of the rows above instead of spreading its few items across it.
TEST_F(CollectionViewTest, AShortLastRowStaysOnTheColumnsAbove) {
  struct Case {
    int width, count;
  };
  // 690 holds four items a row, as five would need 700 of the 660 inside the insets. So 11 items
  // leave a last row of three, and 8 fill both rows, the case with no short row.
  for (const Case c : {Case{1280, 10}, Case{690, 11}, Case{480, 7}, Case{690, 8}}) {
    SCOPED_TRACE(std::to_string(c.count) + " items in " + std::to_string(c.width));
    grid->resize(c.width, 480);
    source.counts = {c.count};
    grid->reloadData();
    const auto frame = [&](int i) { return grid->frameForItemAtIndexPath({0, i}); };
    // The column count is read off the frames, as the run of items sharing the first one's top, so
    // the test needs no copy of the layout's arithmetic.
    int perRow = 1;
    while (perRow < c.count && frame(perRow).top() == frame(0).top()) ++perRow;
    ASSERT_GT(perRow, 1);
    // QRect::right() is left + width - 1, hence the + 1. The tolerance of 1 allows for rounding
    // when the spare width is shared out.
    EXPECT_NEAR(frame(perRow - 1).right() + 1, c.width - 15, 1) << "a full row reaches the right inset";
    for (int i = perRow; i < c.count; ++i) EXPECT_EQ(frame(i).left(), frame(i % perRow).left()) << "item " << i;
  }
}

TEST_F(CollectionViewTest, DelegateSizesAndSpacingWinOverTheLayouts) {
  source.delegateSizes = true;
  grid->collectionViewLayout().setMinimumInteritemSpacing(5);
  grid->collectionViewLayout().setMinimumLineSpacing(0);
  grid->collectionViewLayout().setSectionInset(QMarginsF(0, 0, 0, 0));
  grid->invalidateLayout();
  // 60 + 100 + 60 + 5 + 5 = 230, a fourth (100) does not fit in 320: three spread over the width.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), QRect(0, 0, 60, 40));
  // The three items take 220 of 320, so each of the two gaps grows from the minimum 5 to 50: 60 +
  // 50 = 110, then 110 + 100 + 50 = 260.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), QRect(110, 0, 100, 40));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), QRect(260, 0, 60, 40));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 3}), QRect(0, 40, 100, 40));
}

TEST_F(CollectionViewTest, OnlyVisibleItemsExistAndCellsAreReused) {
  source.counts = {100000};
  grid->reloadData();
  // Rows start at 10, 230 and 450; the fourth, at 670, is below the screen.
  EXPECT_EQ(grid->visibleCells().size(), 6) << "three rows of two meet a 480-point screen";
  const int made = source.made;
  // Steps of 137 are shorter than the 220 from one row to the next, so rows leave and enter
  // gradually, as in a real scroll, and cells must be recycled on the way.
  for (int y = 0; y < 20000; y += 137) grid->setContentOffset(QPoint(0, y));
  EXPECT_LE(grid->cellWidgetCount(), 12);
  EXPECT_LE(source.made, made + 4);
  for (ui::CollectionViewCell *cell : grid->visibleCells()) {
    const ui::IndexPath p = grid->indexPathForCell(cell);
    EXPECT_EQ(static_cast<GridItem *>(cell)->shown, p.row);
    // Layout frames are in content coordinates, cell geometry in the viewport's, so the frame
    // moves up by the scroll offset.
    EXPECT_EQ(cell->geometry(), grid->frameForItemAtIndexPath(p).translated(0, -grid->contentOffset().y()));
  }
  int reused = 0;
  for (ui::CollectionViewCell *cell : grid->visibleCells()) reused += static_cast<GridItem *>(cell)->reuses;
  EXPECT_GT(reused, 0);
}

TEST_F(CollectionViewTest, TapsSelectAndDragsScroll) {
  QWidget *vp = grid->viewport();
  // x 200 lies in the second column (165 to 305) and y 300 in the second row (230 to 440): item 3.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(200, 300));
  ASSERT_EQ(source.taps.size(), 1);
  EXPECT_EQ(source.taps[0], (ui::IndexPath{0, 3}));
  EXPECT_EQ(grid->indexPathsForSelectedItems(), QList<ui::IndexPath>{(ui::IndexPath{0, 3})});
  EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 3})->isSelected());
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(160, 300));  // the gap
  EXPECT_EQ(source.taps.size(), 1);

  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 400));
  // Twenty moves of 10 take the pointer from 400 to 200. The offset must end at the full 200, so
  // the distance spent before the drag is recognized is not lost.
  for (int d = 10; d <= 200; d += 10) QTest::mouseMove(vp, QPoint(100, 400 - d));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 200));
  EXPECT_EQ(grid->contentOffset().y(), 200);
  EXPECT_EQ(source.taps.size(), 1) << "a drag is no tap";
  grid->setContentOffset(QPoint(0, 100000));
  // The offset is clamped to the content height less the viewport's: 1110 - 480 = 630.
  EXPECT_EQ(grid->contentOffset().y(), int(grid->contentHeight()) - 480);
}

TEST_F(CollectionViewTest, ReloadWithFewerItemsDropsTheRest) {
  grid->setContentOffset(QPoint(0, 400));
  source.counts = {1};
  grid->reloadData();
  // One item makes the content 230 high, less than the 480 viewport, so the old offset of 400 must
  // fall back to 0.
  EXPECT_EQ(grid->contentOffset().y(), 0);
  EXPECT_EQ(grid->visibleCells().size(), 1);
  source.counts = {0};
  grid->reloadData();
  EXPECT_TRUE(grid->visibleCells().isEmpty());
  EXPECT_TRUE(grid->indexPathsForSelectedItems().isEmpty());
}

struct GridHeader : ui::CollectionReusableView {
  explicit GridHeader(const QString &id) : ui::CollectionReusableView(id) {}
  int section = -1;
};

// Sections of a picture album: a 45-high header over each, the grid's
// header size for the sections the delegate leaves to it.
struct HeaderSource : GridSource {
  int headersMade = 0;
  bool noHeaderForOdd = false;
  ui::CollectionReusableView *viewForSupplementaryElementOfKind(ui::CollectionView *cv, const QString &kind,
                                                                const ui::IndexPath &p) override {
    auto *h = static_cast<GridHeader *>(cv->dequeueReusableSupplementaryViewOfKind(kind, "Head", p));
    if (!h) {
      h = new GridHeader("Head");
      ++headersMade;
    }
    h->section = p.section;
    return h;
  }
  // (0, 0) means no header for the section, while (-1, -1) leaves the size to the layout's header
  // reference size.
  QSizeF referenceSizeForHeaderInSection(ui::CollectionView *, int s) override {
    return noHeaderForOdd && s % 2 ? QSizeF(0, 0) : QSizeF(-1, -1);
  }
};

class CollectionViewHeaderTest : public UiFixture {
 protected:
  // No reloadData here: each test sets its counts first and then loads.
  void SetUp() override {
    UiFixture::SetUp();
    grid = std::make_unique<ui::CollectionView>(QRect(0, 0, 320, 480), window.get());
    grid->collectionViewLayout().setItemSize({140, 100});
    grid->collectionViewLayout().setSectionInset(QMarginsF(15, 10, 15, 10));
    grid->collectionViewLayout().setHeaderReferenceSize({320, 45});
    grid->setDataSource(&source);
    grid->setDelegate(&source);
    grid->show();
  }
  void TearDown() override {
    grid.reset();
    UiFixture::TearDown();
  }
  HeaderSource source;
  std::unique_ptr<ui::CollectionView> grid;
};

TEST_F(CollectionViewHeaderTest, HeadersSitAboveTheirSectionsInsets) {
  source.counts = {3, 2};
  grid->reloadData();
  EXPECT_EQ(grid->frameForHeaderInSection(0), QRect(0, 0, 320, 45));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), QRect(15, 55, 140, 100));
  // Section 0 ends at 55 + 100 + 10 + 100 + 10 = 275.
  EXPECT_EQ(grid->frameForHeaderInSection(1), QRect(0, 275, 320, 45));
  // The header ends at 275 + 45 = 320, and the top inset of 10 puts the item at 330.
  EXPECT_EQ(grid->frameForItemAtIndexPath({1, 0}), QRect(15, 330, 140, 100));
  EXPECT_EQ(grid->contentHeight(), 330 + 100 + 10);
  ASSERT_NE(grid->headerViewForSection(1), nullptr);
  EXPECT_EQ(static_cast<GridHeader *>(grid->headerViewForSection(1))->section, 1);
  EXPECT_EQ(grid->headerViewForSection(1)->geometry(), QRect(0, 275, 320, 45));
  // A tap on a header is no item.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_TRUE(source.taps.isEmpty());

  source.noHeaderForOdd = true;
  grid->reloadData();
  EXPECT_EQ(grid->frameForHeaderInSection(1), QRect());
  EXPECT_EQ(grid->headerViewForSection(1), nullptr);
  // Without its header section 1 still starts at 275, so its first item moves up by 45 to 275 + 10
  // = 285.
  EXPECT_EQ(grid->frameForItemAtIndexPath({1, 0}), QRect(15, 285, 140, 100));
}

TEST_F(CollectionViewHeaderTest, OnlyHeadersOnScreenExistAndAreReused) {
  source.counts = std::vector<int>(2000, 5);  // 10,000 items under 2,000 headers
  grid->reloadData();
  const int made = source.made, headers = source.headersMade;
  EXPECT_LE(made, 8);
  EXPECT_LE(headers, 3);
  // A section is 45 + 10 + 3 * 100 + 2 * 10 + 10 = 385 high, so the scroll passes over 500 headers
  // without nearing the end of the content at 770,000.
  for (int y = 0; y < 200000; y += 211) grid->setContentOffset(QPoint(0, y));
  EXPECT_LE(grid->cellWidgetCount(), 16);
  EXPECT_LE(grid->headerWidgetCount(), 6);
  EXPECT_LE(source.headersMade, headers + 3);
  for (int s = 0; s < 2000; ++s) {
    auto *h = static_cast<GridHeader *>(grid->headerViewForSection(s));
    // Null for a section whose header is off screen, so the checks below run on the headers that
    // exist.
    if (!h) continue;
    EXPECT_EQ(h->section, s);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->geometry(), grid->frameForHeaderInSection(s).translated(0, -grid->contentOffset().y()));
  }
}

}  // namespace
