// The picker grid, the strip and the viewer as the member sees them. With
// UI_SCREENSHOT_DIR set the pictures are kept there for review.
#include <gtest/gtest.h>

#include <QTest>

#include "AssetCollectionViewController.h"
#include "ImageViewController.h"
#include "MediaFixture.h"
#include "Screen.h"
#include "Screenshots.h"
#include "SendShuoShuoScrollCell.h"
#include "ShowShowShow.h"

// Draws each screen into an image and checks chosen areas against rough lower bounds, not against
// a stored picture. Small changes in fonts or spacing pass, while an area left blank fails.
class MediaScreenshotTest : public MediaFixture {
 protected:
  static void keep(const QImage &img, const char *name) { Screenshots::keep(img, QString::fromLatin1(name)); }
  // One flat colour per picture. Saturation 150 and value 230 keep it away from pure white and
  // pure black, the colours passed to the checks on the picture areas.
  static QImage photo(int hue, QSize size = QSize(300, 220)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(hue, 150, 230));
    return img;
  }
};

TEST_F(MediaScreenshotTest, PickerGridWithPicks) {
  fillAlbum(14);
  auto *page = new ImageViewController;
  window->setRootViewController(new ui::NavigationController(page));
  page->showImageControlWith(9);
  auto *nav = qobject_cast<ui::NavigationController *>(page->presentedViewController());
  ASSERT_NE(nav, nullptr);
  page->multiImagePicker()->openAlbum(0);
  auto *grid = qobject_cast<AssetCollectionViewController *>(nav->topViewController());
  ASSERT_NE(grid, nullptr);
  grid->tableView()->setContentOffset(QPoint(0, 0));
  // With 5 per row these picks are thumbnails 1 and 4 of the first row and 1 of the second, so the
  // image shows picks in more than one row.
  for (int i : {1, 4, 6}) {
    const int n = AssetCollectionViewController::gridMetrics(grid->view()->width()).perRow;
    auto *cell = static_cast<PickerAssetCell *>(
        grid->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(i / n, 2)));
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell->thumbnailAt(i % n), Qt::LeftButton);
  }
  const QImage img = window->grab().toImage();
  // The green bar with its title and "完成".
  const QRect bar(0, 20, img.width(), 44);
  EXPECT_GT(Screenshots::inkInside(img, bar, QColor(12, 176, 50).rgb()), 100);
  // Starts at 70, below the bar that ends at 20 + 44 = 64, so the title cannot add to the count
  // for the pictures.
  EXPECT_GT(Screenshots::inkInside(img, QRect(0, 70, img.width(), 200), QColor(Qt::white).rgb()), 5000);
  keep(img, "image-picker.png");
}

TEST_F(MediaScreenshotTest, PickedStripInAForm) {
  // Set before the cell is built and before the static cellHeight is asked, so that both work with
  // the same width of 375 used for the geometry.
  ui::Screen::setWidth(375);
  auto *cell = new SendShuoShuoScrollCell;
  cell->setParent(root->view());
  cell->setGeometry(0, 100, 375, int(SendShuoShuoScrollCell::cellHeight()));
  cell->setImgsArr({photo(10), photo(120), photo(220)});
  // In Qt, setParent hides a widget even if it was visible, so without this call the cell would be
  // missing from the grab.
  cell->show();
  const QImage img = window->grab().toImage();
  // The grab covers the whole window, so the button's corner has to be mapped from its own
  // coordinates to those of the window.
  const QPoint addAt = cell->addImgButton()->mapTo(window.get(), QPoint(0, 0));
  EXPECT_GT(Screenshots::inkInside(img, QRect(addAt, cell->addImgButton()->size()), QColor(Qt::white).rgb()), 50);
  const QPoint first = cell->pictureButton(0)->mapTo(window.get(), QPoint(0, 0));
  EXPECT_GT(Screenshots::inkInside(img, QRect(first, cell->pictureButton(0)->size()), QColor(Qt::white).rgb()), 3000);
  keep(img, "picked-strip.png");
}

TEST_F(MediaScreenshotTest, PickedViewer) {
  ShowShowShow *viewer = ShowShowShow::initWithImages({photo(200, QSize(400, 300)), photo(30)});
  viewer->setParent(window.get());
  viewer->show();
  const QImage img = window->grab().toImage();
  const QRect captions = viewer->downView()->geometry();
  EXPECT_GT(Screenshots::inkInside(img, captions, QColor(Qt::black).rgb()), 100);
  EXPECT_GT(Screenshots::inkInside(img, viewer->upView()->geometry(), QColor(Qt::black).rgb()), 50);
  // A band 40 high across the centre, where the picture itself should be. In a window 375 wide it
  // has 15000 pixels, so the bound of 5000 asks for a third of them.
  const QRect middle(0, img.height() / 2 - 20, img.width(), 40);
  EXPECT_GT(Screenshots::inkInside(img, middle, QColor(Qt::black).rgb()), 5000);
  keep(img, "picked-viewer.png");
}
