// How a grid row reports taps: toggles while picks are allowed; at the limit
// a picked thumbnail unpicks (reported twice) and an unpicked one stays.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "AlbumFolder.h"
#include "AssetsGroup.h"
#include "PickerAssetCell.h"

// A namespace of its own: the test programs are built in unity batches.
namespace picker_asset_cell_test {
// The two overloads have different jobs: the one without a picked flag is asked whether another
// pick is allowed, the one with it is told the outcome.
struct AssetCellRecorder : PickerAssetCellListener {
  bool allow = true;
  QList<QPair<bool, int>> reports;
  bool assetCell(PickerAssetCell *, int) override { return allow; }
  void assetCell(PickerAssetCell *, bool picked, int index) override { reports << qMakePair(picked, index); }
};

class PickerAssetCellTest : public ::testing::Test {
 protected:
  // Three pictures for rows of four places leave the last place empty, which the layout test
  // relies on.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) lib.addPicture(QString("p%1.png").arg(i), i);
    assets = AssetsGroup(lib.path(), "Camera Roll").assets();
  }
  AlbumFolder lib;
  QList<Asset> assets;
  AssetCellRecorder rec;
};

TEST_F(PickerAssetCellTest, TapsReportAsTheGridExpects) {
  struct Case {
    const char *name;
    bool allow;
    bool pickedBefore;
    bool pickedAfter;
    QList<QPair<bool, int>> reports;
  };
  // Each report is a pair of picked state and index. At the limit, a tap on picked thumbnail 1
  // gives {false, 1} twice, and callers that count reports must expect both.
  const QList<Case> cases = {
      {"allowed, unpicked: picks", true, false, true, {{true, 1}}},
      {"allowed, picked: unpicks", true, true, false, {{false, 1}}},
      {"at limit, picked: unpicks, reported twice", false, true, false, {{false, 1}, {false, 1}}},
      {"at limit, unpicked: unchanged, reported once", false, false, false, {{false, 1}}},
  };
  for (const Case &c : cases) {
    // A fresh recorder keeps reports from adding up across cases. It is declared before the cell,
    // so it outlives the cell that points to it.
    AssetCellRecorder r;
    r.allow = c.allow;
    PickerAssetCell cell(QSize(75, 75), 4, 4, &r, true);
    cell.setAssets(assets, {false, c.pickedBefore, false});
    // The size holds the full row: 4 + 4 * 79 = 320 wide and 4 + 75 = 79 high.
    cell.resize(320, 79);
    QTest::mouseClick(cell.thumbnailAt(1), Qt::LeftButton);
    EXPECT_EQ(cell.isPicked(1), c.pickedAfter) << c.name;
    EXPECT_EQ(r.reports, c.reports) << c.name;
  }
}

TEST_F(PickerAssetCellTest, ThumbnailsSitOnTheGridAndEmptyPlacesHide) {
  PickerAssetCell cell(QSize(75, 75), 4, 4, &rec, true);
  cell.setAssets(assets, {});
  for (int i = 0; i < 4; ++i) {
    QAbstractButton *t = cell.thumbnailAt(i);
    ASSERT_NE(t, nullptr);
    // Each step is 75 for the thumbnail plus a gap of 4, so the left edges are 4, 83, 162 and 241.
    EXPECT_EQ(t->geometry(), QRect(4 + i * 79, 4, 75, 75)) << i;
    // The cell itself is never shown, so isVisible() would be false for every thumbnail;
    // isVisibleTo() asks about the thumbnail's own state.
    EXPECT_EQ(t->isVisibleTo(&cell), i < 3) << i;
  }
  EXPECT_EQ(cell.thumbnailAt(4), nullptr);
  // A tap on an empty place reports nothing.
  cell.tapThumbnail(3);
  EXPECT_TRUE(rec.reports.isEmpty());
}

TEST_F(PickerAssetCellTest, SingleSelectionReportsAPickEveryTap) {
  PickerAssetCell cell(QSize(75, 75), 4, 4, &rec, false);
  cell.setAssets(assets, {});
  // Refusing picks must make no difference in single selection, and the second tap on the same
  // thumbnail reports a pick again instead of unpicking it.
  rec.allow = false;
  cell.tapThumbnail(0);
  cell.tapThumbnail(0);
  EXPECT_EQ(rec.reports, (QList<QPair<bool, int>>{{true, 0}, {true, 0}}));
}

}  // namespace picker_asset_cell_test
