// Pictures on this device given to the pager as file addresses: decoded
// only for the pages near the shown one, a broken file showing the
// placeholder.
#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>

#include "ImageView.h"
#include "PhotoViewer.h"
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
