// Picking pictures on a page: the album picker with its grid (limits, order,
// hints, "完成"), cancel, the camera, and the login flag while a picker is open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include "AlertView.h"
#include "AssetCollectionViewController.h"
#include "ImageView.h"
#include "PickerAssetCell.h"
#include "TableViewCell.h"
#include "CameraPicker.h"
#include "ImageViewController.h"
#include "MediaFixture.h"
#include "MediaInfo.h"
#include "NavigationItem.h"
#include "PickerFooterView.h"

// A namespace of its own: the test programs are built in unity batches.
namespace image_picking_test {
// A page as the forms build it: it records what the hooks hand over.
class PickingPage : public ImageViewController {
 public:
  QList<QVariantList> finished;
  int cancels = 0;
  // Holds the login flag as it stood inside the finish hook. It is read after the base class call,
  // so a page that runs its own code at that point sees the same value.
  bool flagInHook = false;
  void didFinishSelectedImages(const QVariantList &images) override {
    ImageViewController::didFinishSelectedImages(images);
    flagInHook = LoginManager::sharedManager()->canShowLoginViewControllerView();
    finished << images;
  }
  void didCancelSelect() override {
    ImageViewController::didCancelSelect();
    ++cancels;
  }
};

// Puts a PickingPage at the root of a navigation stack on the window. The tests start a picker
// through the page, drive it by taps or buttons, then read what the page recorded. The fixture
// below it starts each test with the login flag raised and the status bar showing, so a change in
// either comes from the picker.
class ImagePickingTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    page = new PickingPage;
    window->setRootViewController(new ui::NavigationController(page));
  }
  void TearDown() override {
    // The override is static and would outlive the test, so a forced "no camera" could leak into
    // the next one. An empty optional takes it away again.
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    MediaFixture::TearDown();
  }
  // Null both when nothing is presented and when the presented controller is not a navigation
  // controller, so a caller has to check before using it.
  ui::NavigationController *pickerNav() {
    return qobject_cast<ui::NavigationController *>(page->presentedViewController());
  }
  // Opens the album for up to `max` pictures and its first album's grid.
  AssetCollectionViewController *openGrid(long max) {
    page->showImageControlWith(max);
    EXPECT_NE(pickerNav(), nullptr);
    // Fatal ASSERT macros need a function returning void, so this one records the failure with
    // EXPECT and returns null. Callers therefore assert on the grid before they touch it.
    if (!pickerNav()) return nullptr;
    page->multiImagePicker()->openAlbum(0);
    return qobject_cast<AssetCollectionViewController *>(pickerNav()->topViewController());
  }
  // Taps the thumbnail of asset `index` where the member sees it.
  void tapAsset(AssetCollectionViewController *grid, int index) {
    // Works out the row and the place in it from the number of thumbnails per row. With 5 per row,
    // asset 7 is in row 7 / 5 = 1 at place 7 % 5 = 2. Section 2 is the one that holds the
    // pictures. The row is scrolled into view before its cell is asked for and clicked.
    const int n = AssetCollectionViewController::gridMetrics(grid->view()->width()).perRow;
    const ui::IndexPath path = ui::IndexPath::indexPathForRow(index / n, 2);
    grid->tableView()->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::Middle);
    auto *cell = static_cast<PickerAssetCell *>(grid->tableView()->cellForRowAtIndexPath(path));
    // This ASSERT leaves just the helper, not the test that called it. The test runs on with the
    // tap missing, and the printed index tells which tap it was.
    ASSERT_NE(cell, nullptr) << index;
    QTest::mouseClick(cell->thumbnailAt(index % n), Qt::LeftButton);
  }
  // Compares by file name, since the album lies in a temporary folder whose path is not fixed.
  QStringList names(const QList<Asset> &assets) {
    QStringList out;
    for (const Asset &a : assets) out << QFileInfo(a.path()).fileName();
    return out;
  }
  PickingPage *page = nullptr;
};

TEST_F(ImagePickingTest, GridMetricsFollowTheScreenWidth) {
  struct Case {
    double width;
    int perRow, margin, rowHeight;
  };
  // The numbers fit thumbnails of 75 with equal gaps, one more gap than thumbnails, and a row
  // height of 75 plus the gap. At 320, four fit and (320 - 300) / 5 = 4, giving 79. At 414, five
  // fit and 39 / 6 = 6.5 is rounded up to 7, giving 82. At 74 not even one fits, yet the row keeps
  // one thumbnail and the gap stays at 0 instead of going negative.
  const Case cases[] = {{320, 4, 4, 79}, {375, 5, 0, 75}, {414, 5, 7, 82}, {74, 1, 0, 75}};
  for (const Case &c : cases) {
    const auto g = AssetCollectionViewController::gridMetrics(c.width);
    EXPECT_EQ(g.perRow, c.perRow) << c.width;
    EXPECT_EQ(g.margin, c.margin) << c.width;
    EXPECT_EQ(g.rowHeight, c.rowHeight) << c.width;
  }
}

TEST_F(ImagePickingTest, OpeningTheAlbumBlocksLoginAndHidesTheStatusBar) {
  fillAlbum(3);
  page->showImageControlWith(9);
  // The flag has to drop as soon as the album is asked for, before any album or picture is tapped.
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(page->maxNumber(), 9);
  ui::NavigationController *nav = pickerNav();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->navigationBar()->barTintColor(), QColor(12, 176, 50));
  EXPECT_EQ(nav->navigationBar()->titleTextColor(), QColor(Qt::white));
  EXPECT_EQ(nav->navigationBar()->tintColor(), QColor(Qt::white));
  MultiImagePicker *picker = page->multiImagePicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->allowsMultipleSelection());
  EXPECT_TRUE(picker->limitsMaximumNumberOfSelection());
  EXPECT_EQ(picker->maximumNumberOfSelection(), 9u);
  EXPECT_EQ(picker->filterType(), int(MultiImagePicker::FilterPhotos));
  ASSERT_EQ(picker->albums().size(), 1);
}

TEST_F(ImagePickingTest, GridShowsTheAlbumWithCountFooterAndDisabledDone) {
  fillAlbum(6);
  AssetCollectionViewController *grid = openGrid(9);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->title(), QStringLiteral("相机胶卷"));
  EXPECT_EQ(grid->assets().size(), 6);
  EXPECT_FALSE(grid->showsHeaderButton());
  // The first two sections stay empty here, so the pictures begin in section 2. tapAsset relies on
  // that number.
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(1), 0);
  const int n = AssetCollectionViewController::gridMetrics(grid->view()->width()).perRow;
  // Rounds up so that a part-filled last row counts: 6 pictures at 5 per row give (6 + 4) / 5 = 2
  // rows.
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(2), (6 + n - 1) / n);
  auto *footer = qobject_cast<PickerFooterView *>(grid->tableView()->tableFooterView());
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->title(), QStringLiteral("6张照片"));
  EXPECT_EQ(footer->height(), 48);
  ASSERT_NE(grid->doneButton(), nullptr);
  EXPECT_EQ(grid->doneButton()->title(), QStringLiteral("完成"));
  EXPECT_FALSE(grid->doneButton()->isEnabled());
  tapAsset(grid, 0);
  EXPECT_TRUE(grid->doneButton()->isEnabled());
  // A second tap on the same picture takes the pick back. The button follows the present
  // selection, not the fact that something was once tapped.
  tapAsset(grid, 0);
  EXPECT_FALSE(grid->doneButton()->isEnabled());
}

TEST_F(ImagePickingTest, PicksArriveInPickingOrderAndReleaseTheFlag) {
  fillAlbum(5);
  AssetCollectionViewController *grid = openGrid(9);
  ASSERT_NE(grid, nullptr);
  // The order 2, 0, 1 is neither the album order nor its reverse, so sorting the picks either way
  // would fail the comparison.
  tapAsset(grid, 2);  // C
  tapAsset(grid, 0);  // A
  tapAsset(grid, 1);  // B
  EXPECT_EQ(names(grid->selectedAssets()), (QStringList{"photo02.png", "photo00.png", "photo01.png"}));
  grid->doneButton()->trigger();
  flushDeletes();
  EXPECT_EQ(page->presentedViewController(), nullptr);
  // One entry means the hook ran exactly once. The assertion also guards the call to first()
  // below, which needs a list that is not empty.
  ASSERT_EQ(page->finished.size(), 1);
  const QVariantList got = page->finished.first();
  ASSERT_EQ(got.size(), 3);
  const QStringList expected{"photo02.png", "photo00.png", "photo01.png"};
  for (int i = 0; i < 3; ++i) {
    const QVariantMap info = got[i].toMap();
    EXPECT_EQ(info.value(MediaInfo::kReferenceURL).toUrl().fileName(), expected[i]);
    EXPECT_FALSE(MediaInfo::originalImage(info).isNull());
  }
  // The page keeps the same list that it handed to the hook, so later code can read the picks from
  // either place.
  EXPECT_EQ(page->selectedImages(), got);
  // The flag must be up again by the time the base hook returns, not just once the picker has
  // closed. A page that needs a login to send its pictures could otherwise not ask for one from
  // the hook.
  EXPECT_TRUE(page->flagInHook);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

TEST_F(ImagePickingTest, TenthPickIsRefusedWithTheLimitHint) {
  fillAlbum(12);
  AssetCollectionViewController *grid = openGrid(9);
  ASSERT_NE(grid, nullptr);
  for (int i = 0; i < 9; ++i) tapAsset(grid, i);
  ASSERT_EQ(grid->selectedAssets().size(), 9);
  // Nine picks with a limit of nine are allowed, so reaching the limit shows no hint. It takes one
  // tap more to bring it up.
  EXPECT_TRUE(hints().isEmpty());
  const QList<Asset> before = grid->selectedAssets();
  tapAsset(grid, 10);
  // Comparing the whole list shows that the refused tap neither added a picture nor pushed out or
  // reordered an earlier one.
  EXPECT_EQ(grid->selectedAssets(), before);
  EXPECT_EQ(hints(), QStringList{QStringLiteral("超出上限9张")});
  // Moves the virtual clock on so that the first hint is gone. If it were still visible, the last
  // check for no hints would fail because of the old hint, not a new one.
  clock->advance(2.1);
  flushDeletes();
  // Unpicking one and picking another works without a hint.
  tapAsset(grid, 3);
  tapAsset(grid, 10);
  EXPECT_EQ(grid->selectedAssets().size(), 9);
  // The count is 9 - 1 + 1 = 9, the same as before the swap, so the size alone would not show
  // whether picture 10 really took the place of picture 3.
  EXPECT_TRUE(grid->selectedAssets().contains(grid->assets()[10]));
  EXPECT_FALSE(grid->selectedAssets().contains(grid->assets()[3]));
  EXPECT_TRUE(hints().isEmpty());
}

TEST_F(ImagePickingTest, MaximumOfZeroRefusesEveryTap) {
  fillAlbum(3);
  // Zero is a real limit and does not mean "no limit": the first tap is already one too many, and
  // the hint prints the 0.
  AssetCollectionViewController *grid = openGrid(0);
  ASSERT_NE(grid, nullptr);
  tapAsset(grid, 1);
  EXPECT_TRUE(grid->selectedAssets().isEmpty());
  EXPECT_EQ(hints(), QStringList{QStringLiteral("超出上限0张")});
  EXPECT_FALSE(grid->doneButton()->isEnabled());
}

TEST_F(ImagePickingTest, CancelOnTheAlbumListCallsTheCancelHook) {
  fillAlbum(2);
  page->showImageControlWith(1);
  // Makes sure the flag was down while the list was open. Without this, finding it up after the
  // cancel would prove nothing.
  ASSERT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  page->multiImagePicker()->navigationItem()->rightBarButtonItem()->trigger();
  EXPECT_EQ(page->cancels, 1);
  EXPECT_TRUE(page->finished.isEmpty());
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

TEST_F(ImagePickingTest, WithoutACameraTheAlertShowsAndNothingOpens) {
  CameraPicker::setCameraAvailableOverride(false);
  page->pickImageFromCamera();
  EXPECT_EQ(page->presentedViewController(), nullptr);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.first()->title(), QStringLiteral("提示"));
  EXPECT_EQ(alerts.first()->message(), QStringLiteral("您的设备不支持照相功能"));
  EXPECT_EQ(alerts.first()->buttonTitleAtIndex(0), QStringLiteral("确定"));
  EXPECT_EQ(alerts.first()->numberOfButtons(), 1);
  // The refusal must leave the flag up, because no picker opens whose closing would raise it
  // again.
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  alerts.first()->tapButton(QStringLiteral("确定"));
}

TEST_F(ImagePickingTest, CameraResultIsAListOfOneAndKeepsTheAlbumResult) {
  CameraPicker::setCameraAvailableOverride(true);
  // A marker that no picker would produce. It is just compared, so it need not look like a real
  // picture entry.
  const QVariantList earlier{QVariantMap{{"k", 1}}};
  page->setSelectedImages(earlier);
  page->pickImageFromCamera();
  CameraPicker *camera = page->imagePicker();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(page->presentedViewController(), camera);
  EXPECT_EQ(camera->cameraDevice(), CameraPicker::CameraDevice::Front);
  EXPECT_EQ(camera->sourceType(), CameraPicker::SourceType::Camera);
  EXPECT_FALSE(camera->allowsEditing());
  QImage still(200, 100, QImage::Format_RGB32);
  still.fill(Qt::red);
  camera->finishWithImage(still);
  EXPECT_EQ(page->presentedViewController(), nullptr);
  ASSERT_EQ(page->finished.size(), 1);
  ASSERT_EQ(page->finished.first().size(), 1);
  EXPECT_EQ(MediaInfo::originalImage(page->finished.first().first().toMap()), still);
  // The camera picture goes to the hook alone. The stored album picks stay as they were, so code
  // reading selectedImages after a shot does not get the new picture.
  EXPECT_EQ(page->selectedImages(), earlier);
  // A cancelled camera reaches the cancel hook.
  page->pickImageFromCamera();
  page->imagePicker()->cancel();
  EXPECT_EQ(page->cancels, 1);
}

TEST_F(ImagePickingTest, AlbumListDrawsItsRowAndTheGridItsPictures) {
  lib.addPicture("only.png", 1, QString(), QSize(800, 600));
  page->showImageControlWith(9);
  clock->advance(1.0);  // the presentation has ended
  // Delivers the posted layout and paint events, so that the geometry and visibility read below
  // are those on screen.
  QCoreApplication::processEvents();
  MultiImagePicker *picker = page->multiImagePicker();
  ASSERT_NE(picker, nullptr);
  ui::TableView *albums = picker->tableView();
  ASSERT_TRUE(albums->isVisible());
  // The row is on screen where the member sees it, with the album's name and count.
  ASSERT_EQ(albums->visibleCells().size(), 1);
  ui::TableViewCell *row = albums->visibleCells().first();
  EXPECT_TRUE(row->isVisible());
  EXPECT_EQ(row->geometry().height(), MultiImagePicker::kRowHeight);
  EXPECT_TRUE(albums->viewport()->rect().contains(row->geometry()));
  // Nothing lies over it: the bar ends above the list.
  const QPoint rowCentre = row->mapTo(window.get(), row->rect().center());
  // childAt gives the innermost visible widget at a point in window coordinates, hence the
  // mapping. The answer may be the row or a label inside it; a widget lying over the row would be
  // returned instead.
  EXPECT_TRUE(row->isAncestorOf(window->childAt(rowCentre)) || window->childAt(rowCentre) == row);
  EXPECT_EQ(row->textLabel()->text(), QStringLiteral("相机胶卷"));
  EXPECT_EQ(row->detailTextLabel()->text(), QStringLiteral("(1)"));
  EXPECT_TRUE(row->textLabel()->isVisible());
  EXPECT_FALSE(row->imageView()->image().isNull());

  // A tap on the row opens the grid with the picture cell.
  clickOn(row);
  clock->advance(1.0);
  QCoreApplication::processEvents();
  auto *grid = qobject_cast<AssetCollectionViewController *>(pickerNav()->topViewController());
  ASSERT_NE(grid, nullptr);
  const QList<ui::TableViewCell *> cells = grid->tableView()->visibleCells();
  ASSERT_EQ(cells.size(), 1);
  auto *gridRow = static_cast<PickerAssetCell *>(cells.first());
  EXPECT_TRUE(gridRow->isVisible());
  ASSERT_NE(gridRow->thumbnailAt(0), nullptr);
  EXPECT_TRUE(gridRow->thumbnailAt(0)->isVisible());
  const QPoint thumbCentre = gridRow->thumbnailAt(0)->mapTo(window.get(), gridRow->thumbnailAt(0)->rect().center());
  QWidget *atThumb = window->childAt(thumbCentre);
  // The same test as for the album row, now for the thumbnail: being visible is not enough, it
  // must also be what a tap at its centre hits.
  EXPECT_TRUE(atThumb == gridRow->thumbnailAt(0) || gridRow->thumbnailAt(0)->isAncestorOf(atThumb));
}

// A palette picture of one bit a pixel (red left, blue right) shows in its
// colours in the grid, as the preview shows it, not in black and white.
TEST_F(ImagePickingTest, AOneBitPalettePictureKeepsItsColoursInTheGrid) {
  QImage palette(400, 300, QImage::Format_Mono);
  palette.setColorTable({qRgb(200, 30, 30), qRgb(30, 30, 200)});
  // A new QImage has undefined contents, so each pixel is first set to index 0, the red. The loop
  // then gives the right half, x from 200 to 399, index 1.
  palette.fill(0);
  for (int y = 0; y < palette.height(); ++y)
    for (int x = palette.width() / 2; x < palette.width(); ++x) palette.setPixel(x, y, 1);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(palette.save(&buffer, "PNG"));
  lib.addFile("palette.png", png, 1);
  // Proves that the file is still one bit a pixel after saving. Had the writer chosen a deeper
  // format, the test could pass without touching the case it is for.
  ASSERT_EQ(QImageReader(lib.path() + "/palette.png").imageFormat(), QImage::Format_Mono) << "not a 1-bit picture";

  page->showImageControlWith(9);
  clock->advance(1.0);
  QCoreApplication::processEvents();
  ui::TableView *albums = page->multiImagePicker()->tableView();
  ASSERT_EQ(albums->visibleCells().size(), 1);
  clickOn(albums->visibleCells().first());
  clock->advance(1.0);
  QCoreApplication::processEvents();
  auto *grid = qobject_cast<AssetCollectionViewController *>(pickerNav()->topViewController());
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->tableView()->visibleCells().size(), 1);
  QAbstractButton *thumb = static_cast<PickerAssetCell *>(grid->tableView()->visibleCells().first())->thumbnailAt(0);
  ASSERT_TRUE(thumb && thumb->isVisible());
  // Takes the thumbnail as it is drawn, not its source image. The spots are worked out from the
  // size of this grab, so they hold for whatever size the thumbnail has.
  const QImage shown = thumb->grab().toImage();
  const int h = shown.height() / 2;
  struct Spot {
    const char *name;
    QPoint at;
    QColor colour;
  };
  // A quarter and three quarters of the way across, at half height, keep clear of the borders and
  // of the seam in the middle, where scaling may blend the two colours.
  const Spot spots[] = {{"left", {shown.width() / 4, h}, QColor(200, 30, 30)},
                        {"right", {shown.width() * 3 / 4, h}, QColor(30, 30, 200)}};
  for (const Spot &s : spots) {
    const QColor got = shown.pixelColor(s.at);
    // Adds up the differences of the three channels and allows 30 for scaling. A result of (195,
    // 35, 32) on the left gives 5 + 5 + 2 = 12 and passes, while black gives 200 + 30 + 30 = 260
    // and fails.
    EXPECT_LE(std::abs(got.red() - s.colour.red()) + std::abs(got.green() - s.colour.green()) +
                  std::abs(got.blue() - s.colour.blue()),
              30)
        << s.name << " half shows " << got.name().toStdString();
  }
}

}  // namespace image_picking_test
