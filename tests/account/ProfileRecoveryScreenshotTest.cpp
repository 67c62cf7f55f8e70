// Profile completion and password recovery as the member sees them: the
// captions and buttons are drawn. With UI_SCREENSHOT_DIR set, the pictures
// are kept there for review.
#include <gtest/gtest.h>

#include "AddMessage_1ViewController.h"
#include "FindPassWordViewController.h"
#include "ProfileRecoveryFixture.h"

class ProfileRecoveryScreenshotTest : public ProfileRecoveryFixture {
 protected:
  static void keep(const QImage &img, const char *name) {
    const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
    if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/" + name));
  }
  // Pixels of the widget's inner area that differ from its top-left corner.
  int inkIn(const QImage &img, QWidget *w) {
    const QRect r(w->mapTo(window.get(), QPoint(6, 6)), w->size() - QSize(12, 12));
    const QRgb base = img.pixel(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != base;
    return n;
  }
};

TEST_F(ProfileRecoveryScreenshotTest, ProfileCompletionPageIsDrawn) {
  auto *vc = AddMessage_1ViewController::initWithStep(0, QStringLiteral("13800000001"), QString());
  root->presentViewController(vc, false);
  clock->advance(1.0);
  type(vc->YZMText(), "4829");
  const QImage img = window->grab().toImage();
  EXPECT_GT(inkIn(img, vc->getYZMButton()), 30);
  EXPECT_GT(inkIn(img, vc->submitYZMButton()), 30);
  EXPECT_GT(inkIn(img, vc->stepLabel_2()), 20);
  keep(img, "profile-completion.png");
}

TEST_F(ProfileRecoveryScreenshotTest, PasswordRecoveryPageIsDrawn) {
  auto *vc = new FindPassWordViewController;
  root->presentViewController(vc, false);
  clock->advance(1.0);
  type(vc->numberText(), "13912345672");
  const QImage img = window->grab().toImage();
  EXPECT_GT(inkIn(img, vc->getYZMButton()), 30);
  EXPECT_GT(inkIn(img, vc->verifyButton()), 30);
  EXPECT_GT(inkIn(img, vc->numberText()), 30);
  keep(img, "password-recovery.png");
}
