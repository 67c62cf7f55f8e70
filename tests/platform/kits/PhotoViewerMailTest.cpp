// The photo browser's "邮件": the shown picture goes to the desktop's mail
// composer as a private JPEG, and "设备不支持邮件功能" shows only where no
// composer is set up.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "OverlayHud.h"
#include "PhotoViewer.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "XdgEmailStandin.h"

namespace {

struct PhotoViewerMailSource : PhotoViewerSource {
  QList<ViewerPhoto> photos;
  int numberOfPhotosInPhotoBrowser(PhotoViewer *) override { return int(photos.size()); }
  std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *, int index) override {
    // An index outside the list gives no photo instead of reading past its end.
    if (index < 0 || index >= photos.size()) return std::nullopt;
    return photos[index];
  }
};

class PhotoViewerMailTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Red becomes page 0 and blue page 1. The blue one is shown, so a mail that took the first
    // picture instead of the shown one would be noticed by its colour.
    for (QColor color : {QColor(Qt::red), QColor(Qt::blue)}) {
      QImage image(QSize(90, 160), QImage::Format_RGB32);
      image.fill(color);
      source.photos << ViewerPhoto::photoWithImage(image);
    }
    viewer = std::make_unique<PhotoViewer>(&source);
    viewer->view();
    viewer->reloadData();
    viewer->setCurrentPhotoIndex(1);
  }
  void TearDown() override {
    // The viewer goes before the window, and also before the source it holds a pointer to.
    viewer.reset();
    WindowFixture::TearDown();
  }
  // An empty string stands for no hint on the window, so a test can compare it without checking
  // for null.
  QString hint() const {
    ui::OverlayHud *hud = ui::OverlayHud::topHudIn(window.get());
    return hud ? hud->caption() : QString();
  }

  PhotoViewerMailSource source;
  std::unique_ptr<PhotoViewer> viewer;
};

TEST_F(PhotoViewerMailTest, TheShownPictureIsAttachedToANewMail) {
  // Stands in for the mail command before the viewer calls it and records the arguments it was
  // given.
  XdgEmailStandin standin(0);
  viewer->emailPhoto();
  // The command is started without waiting for it, so the arguments turn up some time after the
  // call returns.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return standin.arguments().size() == 2; }));
  const QStringList args = standin.arguments();
  EXPECT_EQ(args.first(), QStringLiteral("--attach"));
  const QImage sent(args.last());
  ASSERT_EQ(sent.size(), QSize(90, 160));
  const QColor mid = sent.pixelColor(45, 80);
  // JPEG does not keep colours exactly, so the middle pixel is held to bounds: little red and much
  // blue.
  EXPECT_LT(mid.red(), 40);
  EXPECT_GT(mid.blue(), 200);
  // The picture may be private, so neither the group nor other users may read the attached file.
  EXPECT_EQ(QFileInfo(args.last()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  // Gives a late hint several rounds of events to appear before its absence is checked.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(hint(), QString());
}

TEST_F(PhotoViewerMailTest, WithoutAComposerItSaysTheDeviceCannotSendMail) {
  // Both exit codes must end in the same hint.
  for (int exitCode : {3, -1}) {
    SCOPED_TRACE(exitCode);
    XdgEmailStandin standin(exitCode);
    viewer->emailPhoto();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return hint() == QStringLiteral("设备不支持邮件功能"); }));
    // Lets the first hint run out and be deleted, so that the second round has to show its own and
    // cannot pass on the old one.
    clock->advance(3.0);
    flushDeletes();
  }
}

}  // namespace
