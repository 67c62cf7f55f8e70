// Pictures on this device given to the pager as file addresses: decoded
// only for the pages near the shown one, a broken file showing the
// placeholder.
#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "ImageDiskCache.h"
#include "ImageView.h"
#include "PhotoViewer.h"
#include "Preferences.h"
#include "Screen.h"

namespace {
struct PhotoViewerFileSource : PhotoViewerSource {
  QList<ViewerPhoto> photos;
  int numberOfPhotosInPhotoBrowser(PhotoViewer *) override { return int(photos.size()); }
  std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *, int index) override {
    if (index < 0 || index >= photos.size()) return std::nullopt;
    return photos[index];
  }
};
}  // namespace

TEST(PhotoViewerLocalFilesTest, FilesAreDecodedOnlyNearTheShownPage) {
  ui::Screen::reset();
  QTemporaryDir dir;
  PhotoViewerFileSource source;
  for (int i = 0; i < 8; ++i) {
    QImage img(20 + i, 30, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 40, 200, 200));
    const QString path = dir.filePath(QStringLiteral("%1.png").arg(i));
    ASSERT_TRUE(img.save(path));
    source.photos << ViewerPhoto::photoWithURL(QUrl::fromLocalFile(path));
  }
  QFile broken(dir.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("no picture");
  broken.close();
  source.photos[6] = ViewerPhoto::photoWithURL(QUrl::fromLocalFile(broken.fileName()));

  PhotoViewer viewer(&source);
  viewer.view();
  viewer.setCurrentPhotoIndex(4);
  viewer.reloadData();
  const QList<ui::ImageView *> pages = viewer.pageViews();
  ASSERT_EQ(pages.size(), 8);
  for (int i = 0; i < pages.size(); ++i) {
    if (i >= 3 && i <= 5) {
      ASSERT_NE(pages[i], nullptr) << i;
      EXPECT_EQ(pages[i]->image().width(), 20 + i) << i;
    } else {
      EXPECT_EQ(pages[i], nullptr) << "not built far from the shown page: " << i;
    }
  }
  EXPECT_FALSE(viewer.currentImage().isNull());

  viewer.setCurrentPhotoIndex(6);
  EXPECT_EQ(viewer.pageView(3), nullptr);
  ASSERT_NE(viewer.pageView(7), nullptr);
  EXPECT_EQ(viewer.pageView(7)->image().width(), 27);
  // The broken file shows the placeholder, which is no picture to save.
  ASSERT_NE(viewer.pageView(6), nullptr);
  EXPECT_FALSE(viewer.pageView(6)->image().isNull());
  EXPECT_TRUE(viewer.currentImage().isNull());
}

// A camera-sized photo is decoded to cover its page, not at its full size,
// whether it is a file on this device or a downloaded picture in the cache;
// saving and copying still take the whole picture.
TEST(PhotoViewerLocalFilesTest, LargePhotosAreDecodedToCoverThePageAndSavedWhole) {
  ui::Screen::reset();
  QTemporaryDir dir;
  Preferences::setDataDirectory(dir.filePath("data"));
  struct Case {
    QSize size;
    bool cached;
  };
  const Case cases[] = {{{2400, 1800}, false}, {{1800, 2400}, false}, {{2400, 1800}, true}, {{200, 150}, false}};
  for (const Case &c : cases) {
    QImage img(c.size, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPG", 80));
    PhotoViewerFileSource source;
    if (c.cached) {
      const QString url = QStringLiteral("http://pictures.invalid/big.jpg");
      ImageDiskCache::shared().storeImage(QImage(), jpeg, url);
      ImageDiskCache::shared().waitForDisk();
      source.photos << ViewerPhoto::photoWithURL(QUrl(url));
    } else {
      const QString path = dir.filePath(QStringLiteral("photo-%1x%2.jpg").arg(c.size.width()).arg(c.size.height()));
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(jpeg);
      f.close();
      source.photos << ViewerPhoto::photoWithURL(QUrl::fromLocalFile(path));
    }
    PhotoViewer viewer(&source);
    viewer.view()->resize(375, 667);
    viewer.reloadData();
    QElapsedTimer waited;
    waited.start();
    while (viewer.currentImage().isNull() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage shown = viewer.currentImage();
    ASSERT_FALSE(shown.isNull()) << c.size.width() << "x" << c.size.height();
    const QSize page = viewer.pageView(0)->size() * viewer.pageView(0)->devicePixelRatioF();
    const QSize cover = c.size.scaled(page, Qt::KeepAspectRatioByExpanding).boundedTo(c.size);
    // Covers the page, and is no bigger than that (the decoder may round up by a pixel).
    EXPECT_GE(shown.width() + 1, qMin(page.width(), c.size.width()));
    EXPECT_LE(shown.width(), cover.width() + 1);
    EXPECT_LE(shown.height(), cover.height() + 1);
    if (c.size.width() <= page.width()) EXPECT_EQ(shown.size(), c.size) << "a small photo is never enlarged";
    ASSERT_TRUE(viewer.copyPhotoToClipboard());
    EXPECT_EQ(QApplication::clipboard()->image().size(), c.size);
    ImageDiskCache::shared().clearMemory();
  }
  ImageDiskCache::shared().clearDisk();
  ImageDiskCache::shared().waitForDisk();
}
