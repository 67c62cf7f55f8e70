// The full-screen photo pager: paging, pictures kept only near the shown
// page, remote pictures, zoom, and the save and copy actions.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "ImageDiskCache.h"
#include "ImageView.h"
#include "MultiImagePicker.h"
#include "PhotoViewer.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

namespace {

// Answers the viewer straight from a list that the tests edit in place. An edit to the list
// changes what the next call returns, and the tests call reloadData() so that the viewer counts
// the photos again.
struct PhotoListSource : PhotoViewerSource {
  QList<ViewerPhoto> photos;
  int numberOfPhotosInPhotoBrowser(PhotoViewer *) override { return int(photos.size()); }
  std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *, int index) override {
    // The range check has to come first, since QList::operator[] must not be given an index
    // outside the list. Such an index gets an empty optional, so -1 or 12 out of 12 photos is
    // answered without touching the list.
    if (index < 0 || index >= photos.size()) return std::nullopt;
    return photos[index];
  }
};

QImage photoViewerFilled(QColor color, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}


// Indexes of the pages that hold a picture now.
QList<int> loadedPages(const PhotoViewer &viewer) {
  QList<int> out;
  const QList<ui::ImageView *> pages = viewer.pageViews();
  // A slot is null while its page is not built, so the pointer is tested before its image is read.
  // The index i is therefore the photo index, not a position among the built pages.
  for (int i = 0; i < pages.size(); ++i)
    if (pages[i] && !pages[i]->image().isNull()) out << i;
  return out;
}

// Indexes of the pages built now.
QList<int> builtPages(const PhotoViewer &viewer) {
  QList<int> out;
  const QList<ui::ImageView *> pages = viewer.pageViews();
  for (int i = 0; i < pages.size(); ++i)
    if (pages[i]) out << i;
  return out;
}

class PhotoViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::reset();
    // Twelve flat pictures with hues 0, 30, 60 up to 330, so neighbours differ clearly. Photo 3
    // has hue 90, which the save test relies on.
    for (int i = 0; i < 12; ++i)
      source.photos << ViewerPhoto::photoWithImage(photoViewerFilled(QColor::fromHsv(i * 30, 200, 200), QSize(75, 133)));
  }
  // The album folder is set through a static call, so it outlives a test. The save test points it
  // into a QTemporaryDir that is removed when the test body ends, before this runs.
  void TearDown() override { MultiImagePicker::setDefaultAlbumFolder(QString()); }

  PhotoListSource source;
};

TEST_F(PhotoViewerTest, PagesKeepOnlyTheirNeighboursPictures) {
  PhotoViewer viewer(&source);
  viewer.view();
  viewer.reloadData();
  ASSERT_EQ(viewer.numberOfPhotos(), 12);
  ASSERT_EQ(viewer.pageViews().size(), 12);
  // Page 0 has no left neighbour, so two pages are held instead of three. pageViews() still has 12
  // slots, with the unbuilt ones null.
  EXPECT_EQ(loadedPages(viewer), (QList<int>{0, 1}));
  EXPECT_EQ(builtPages(viewer), (QList<int>{0, 1}));
  EXPECT_FALSE(viewer.previousButton()->isEnabled());
  EXPECT_EQ(viewer.titleLabel()->text(), QStringLiteral("1 / 12"));

  for (int i = 0; i < 5; ++i) viewer.nextButton()->click();
  EXPECT_EQ(viewer.currentIndex(), 5);
  EXPECT_EQ(loadedPages(viewer), (QList<int>{4, 5, 6}));
  EXPECT_EQ(builtPages(viewer), (QList<int>{4, 5, 6}));
  // Page i lies at x = i * screen width inside the scrolled content. Page 5 is in view exactly
  // when the scroll bar also stands at five widths, so both values are compared with the same
  // product.
  EXPECT_EQ(viewer.pageView(5)->geometry().x(), 5 * int(ui::Screen::width()));
  EXPECT_EQ(viewer.scrollView()->horizontalScrollBar()->value(), 5 * int(ui::Screen::width()));
  EXPECT_EQ(viewer.titleLabel()->text(), QStringLiteral("6 / 12"));

  // A swipe lands on a page: the pictures follow it.
  viewer.scrollView()->horizontalScrollBar()->setValue(9 * int(ui::Screen::width()));
  // Nobody called an index setter here: the viewer worked out page 9 from the scroll bar's value
  // of nine widths.
  EXPECT_EQ(viewer.currentIndex(), 9);
  EXPECT_EQ(loadedPages(viewer), (QList<int>{8, 9, 10}));
  EXPECT_EQ(builtPages(viewer), (QList<int>{8, 9, 10}));

  // An index past the end is kept but the last page shows.
  viewer.setCurrentPhotoIndex(40);
  EXPECT_EQ(viewer.currentIndex(), 40);
  // The window is built around the last page, 11, whose right neighbour does not exist, although
  // currentIndex() still reports 40.
  EXPECT_EQ(loadedPages(viewer), (QList<int>{10, 11}));
  EXPECT_FALSE(viewer.nextButton()->isEnabled());
  viewer.previousButton()->click();
  // Going back counts from the page shown, so the step is from 11 to 10 and not from 40 to 39.
  EXPECT_EQ(viewer.currentIndex(), 10);

  // Fewer photos after a reload: no stale pages.
  source.photos.resize(2);
  // The source now ends at photo 1. Going to page 0 first means that the page and its one
  // neighbour, 0 and 1, both still exist when the reload takes the new count.
  viewer.setCurrentPhotoIndex(0);
  viewer.reloadData();
  EXPECT_EQ(viewer.numberOfPhotos(), 2);
  // Widgets released with deleteLater() go when their deferred delete event is handled, which
  // normally takes the event loop. This handles those events at once, so the checks after it see
  // the state with the old pages gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(viewer.pageViews().size(), 2);
  EXPECT_EQ(viewer.titleLabel()->text(), QStringLiteral("1 / 2"));
}

TEST_F(PhotoViewerTest, PicturesCloseToTheScreenShapeAreZoomedToFill) {
  const QSize screen = ui::Screen::size().toSize();
  // The first three sizes have the screen's shape or nearly so. Four times the screen is the same
  // shape, and nine tenths of its height needs a scale of only 10/9 to fill. 400x100 is 4:1 and
  // 100x900 is 1:9, and filling would crop much of them, so they are fitted whole.
  struct Case {
    QSize size;
    ui::ImageView::ContentMode mode;
  } cases[] = {
      {screen, ui::ImageView::ContentMode::ScaleAspectFill},
      {screen * 4, ui::ImageView::ContentMode::ScaleAspectFill},
      {QSize(screen.width(), screen.height() * 9 / 10), ui::ImageView::ContentMode::ScaleAspectFill},
      {QSize(400, 100), ui::ImageView::ContentMode::ScaleAspectFit},
      {QSize(100, 900), ui::ImageView::ContentMode::ScaleAspectFit},
  };
  for (const Case &c : cases) {
    source.photos = {ViewerPhoto::photoWithImage(photoViewerFilled(Qt::red, c.size))};
    PhotoViewer viewer(&source);
    viewer.view();
    viewer.reloadData();
    ASSERT_EQ(viewer.pageViews().size(), 1);
    EXPECT_EQ(viewer.pageViews()[0]->contentMode(), c.mode) << c.size.width() << "x" << c.size.height();
    // The option takes effect at the next reload. With it off even the screen-sized picture is
    // fitted, so the shape no longer matters.
    viewer.zoomPhotosToFill = false;
    viewer.reloadData();
    EXPECT_EQ(viewer.pageViews().last()->contentMode(), ui::ImageView::ContentMode::ScaleAspectFit);
  }
}

TEST_F(PhotoViewerTest, RemotePicturesArriveAndOnlyTheyCanBeSaved) {
  ImageDiskCache::shared().clearMemory();
  ImageDiskCache::shared().clearDisk();
  // Clearing the disk may still be running in the background. A copy left over from another test
  // could show the picture without a download and upset the null check right after reloadData().
  ImageDiskCache::shared().waitForDisk();
  TestHost host;
  const QImage green = photoViewerFilled(Qt::green, QSize(30, 40));
  host.on("/pic/green.png", {.body = TestImages::pngOf(green).toStdString(), .contentType = "image/png"});
  // The host has no reply set for missing.png, so photo 1 stands for a failed download. The two
  // local pictures put index 3 far enough from page 0 for that page to be dropped.
  source.photos = {ViewerPhoto::photoWithURL(QUrl(host.url("pic/green.png"))),
                   ViewerPhoto::photoWithURL(QUrl(host.url("pic/missing.png"))),
                   ViewerPhoto::photoWithImage(green), ViewerPhoto::photoWithImage(green)};
  PhotoViewer viewer(&source);
  viewer.view();
  viewer.reloadData();
  EXPECT_TRUE(viewer.currentImage().isNull()) << "the placeholder is not the picture";
  EXPECT_FALSE(viewer.actionButton()->isEnabled());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !viewer.currentImage().isNull(); }));
  // QImage's comparison also looks at the pixel format, and decoding a PNG need not give RGB32, so
  // the picture is converted first.
  EXPECT_EQ(viewer.currentImage().convertToFormat(QImage::Format_RGB32), green);
  EXPECT_TRUE(viewer.actionButton()->isEnabled());

  viewer.showNextPhoto();
  // A failed download changes no picture, so there is nothing in the view to wait for. The count
  // of pending downloads tells that the attempt is over.
  ASSERT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }));
  EXPECT_TRUE(viewer.currentImage().isNull()) << "a failed download leaves nothing to save";
  EXPECT_FALSE(viewer.actionButton()->isEnabled());
  EXPECT_FALSE(viewer.savePhotoToAlbum());
  EXPECT_FALSE(viewer.copyPhotoToClipboard());

  // Far from the shown page a downloaded picture is let go entirely.
  ASSERT_FALSE(RemoteImage::shownImage(viewer.pageViews()[0]).isNull());
  // QPointer turns null when the widget is destroyed. That tells a page really deleted from one
  // that was just taken out of the viewer's list.
  const QPointer<ui::ImageView> first = viewer.pageView(0);
  viewer.setCurrentPhotoIndex(3);
  // The slot is empty at once, while the widget itself is deleted through a posted event. Hence
  // the flush before the next check.
  EXPECT_EQ(viewer.pageView(0), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the page and the picture it held are gone";
  viewer.setCurrentPhotoIndex(0);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !viewer.currentImage().isNull(); })) << "and comes back";
  ImageDiskCache::shared().waitForDisk();
}

TEST_F(PhotoViewerTest, SaveAndCopyTheShownPicture) {
  QTemporaryDir album;
  ASSERT_TRUE(album.isValid());
  // The temporary directory starts empty, so both folder levels have to be created before a file
  // can land there.
  const QString folder = album.filePath("DCIM/Camera");
  MultiImagePicker::setDefaultAlbumFolder(folder);
  PhotoViewer viewer(&source);
  viewer.view();
  viewer.reloadData();
  viewer.setCurrentPhotoIndex(3);

  ASSERT_TRUE(viewer.savePhotoToAlbum());
  ASSERT_TRUE(viewer.savePhotoToAlbum()) << "a second save keeps the first";
  const QStringList saved = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(saved.size(), 2);
  const QImage back(QDir(folder).filePath(saved.first()));
  EXPECT_EQ(back.size(), QSize(75, 133));
  const QColor mid = back.pixelColor(37, 66);
  const QColor want = source.photos[3].image().pixelColor(37, 66);
  // The pixel is the middle of a 75x133 picture, away from the edges. The tolerance allows for
  // small colour shifts in saving: with a hue near 90, about 84 to 96 passes.
  EXPECT_NEAR(mid.hue(), want.hue(), 6);

  ASSERT_TRUE(viewer.copyPhotoToClipboard());
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(75, 133));
}

}  // namespace
