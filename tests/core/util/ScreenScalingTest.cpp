#include <gtest/gtest.h>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include "FitScreen.h"
#include "Screen.h"
#include "UIImageImageScaleSize.h"

class ScreenScalingTest : public ::testing::Test {
 protected:
  void TearDown() override { ui::Screen::reset(); }
};

TEST_F(ScreenScalingTest, IdentityOn320Points) {
  ui::Screen::setWidth(320);
  EXPECT_DOUBLE_EQ(FitScreen::floatFromIphone5Float(200), 200);
  EXPECT_DOUBLE_EQ(FitScreen::massFromIpone5Mass(7), 7);
  EXPECT_EQ(FitScreen::frameFromIphone5Frame({10, 20, 100, 50}), QRectF(10, 20, 100, 50));
}

TEST_F(ScreenScalingTest, ScalesEveryAxisByWidthOn375Points) {
  ui::Screen::setWidth(375);
  EXPECT_DOUBLE_EQ(FitScreen::floatFromIphone5Float(200), 234.375);
  EXPECT_EQ(FitScreen::frameFromIphone5Frame({10, 20, 100, 50}), QRectF(11.71875, 23.4375, 117.1875, 58.59375));
  EXPECT_EQ(FitScreen::sizeFromIphone5Size({320, 568}), QSizeF(375, 665.625));
  EXPECT_NEAR(FitScreen::massFromIpone5Mass(1), 1 / (375.0 / 320) / (375.0 / 320), 1e-12);
}

// One growth for every page: none at the phone sizes, then the width over
// 375 bounded by the window's height over 667, never below 1. A size in
// points grows by it; a size scaled with the width scales up to 375 and then
// grows by it too.
TEST_F(ScreenScalingTest, PagesGrowOnlyAboveThePhoneSizesAndWithinTheWindowsHeight) {
  struct Case {
    QSizeF window;
    double width;  // of the part laid out
    double points, scaled;
  };
  const double at375 = 375.0 / 320;
  const Case cases[] = {
      {{320, 480}, 320, 1, 1},
      {{375, 667}, 375, 1, at375},
      {{375, 480}, 375, 1, at375},            // a short phone: nothing shrinks
      {{375, 667}, 300, 1, 300.0 / 320},       // a part narrower than the page
      {{690, 950}, 690, 950.0 / 667, at375 * 950.0 / 667},
      {{690, 2000}, 690, 690.0 / 375, 690.0 / 320},  // tall: the width alone
      {{1200, 900}, 1200, 900.0 / 667, at375 * 900.0 / 667},
      {{1280, 720}, 1280, 720.0 / 667, at375 * 720.0 / 667},
      {{1200, 600}, 1200, 1, at375},          // shorter than a phone: no growth
      {{1200, 900}, 375, 1, at375},           // a phone-wide part in a wide window
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide in " << c.window.width() << "x" << c.window.height());
    ui::Screen::setSize(c.window);
    EXPECT_NEAR(ui::Screen::pointsFor(c.width), c.points, 1e-12);
    EXPECT_NEAR(ui::Screen::scaledFor(c.width), c.scaled, 1e-12);
    EXPECT_EQ(FitScreen::pointsFrameIn(c.width, 80, 20, 60, 30),
              QRectF(80 * c.points, 20 * c.points, 60 * c.points, 30 * c.points).toRect());
    EXPECT_EQ(FitScreen::scaledFrameIn(c.width, 80, 20, 60, 30),
              QRectF(80 * c.scaled, 20 * c.scaled, 60 * c.scaled, 30 * c.scaled).toRect());
  }
  // The screen's own factor (FitScreen's) stays the width over 320.
  ui::Screen::setSize({1200, 900});
  EXPECT_DOUBLE_EQ(FitScreen::ratio(), 1200.0 / 320);
}

// A text's frame is never lower than its font's line.
TEST_F(ScreenScalingTest, AFrameHoldsItsFontsLine) {
  QFont font;
  font.setPixelSize(15);
  const int line = QFontMetrics(font).height();
  EXPECT_GT(line, 15);
  EXPECT_EQ(ui::Screen::lineHeight(font), line);
  EXPECT_EQ(ui::Screen::atLeastLine(10, font), line);
  EXPECT_EQ(ui::Screen::atLeastLine(line + 5.5, font), line + 5.5);
}

// Left half red, right half blue (or top/bottom for a portrait picture).
static QImage halves(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  QPainter p(&img);
  if (w >= h) {
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
  } else {
    p.fillRect(0, 0, w, h / 2, Qt::red);
    p.fillRect(0, h / 2, w, h - h / 2, Qt::blue);
  }
  return img;
}

TEST_F(ScreenScalingTest, FillAndCutKeepsTheMiddle) {
  // 1000x500 into 200x200: drawn 400x200 at x -100, so the middle half shows.
  const QImage wide = UIImageImageScaleSize::imageCompressForSizeImage(halves(1000, 500), {200, 200});
  ASSERT_EQ(wide.size(), QSize(200, 200));
  EXPECT_EQ(QColor(wide.pixel(5, 100)), QColor(Qt::red));
  EXPECT_EQ(QColor(wide.pixel(195, 100)), QColor(Qt::blue));
  // The red/blue border sits at the centre of the result.
  EXPECT_EQ(QColor(wide.pixel(98, 100)), QColor(Qt::red));
  EXPECT_EQ(QColor(wide.pixel(102, 100)), QColor(Qt::blue));

  const QImage tall = UIImageImageScaleSize::imageCompressForSizeImage(halves(500, 1000), {200, 200});
  EXPECT_EQ(QColor(tall.pixel(100, 98)), QColor(Qt::red));
  EXPECT_EQ(QColor(tall.pixel(100, 102)), QColor(Qt::blue));

  const QImage same = halves(200, 100);
  EXPECT_EQ(UIImageImageScaleSize::imageCompressForSizeImage(same, {200, 100}).convertToFormat(QImage::Format_ARGB32), same);
}

TEST_F(ScreenScalingTest, CutImageTakesTheCentredSquare) {
  QImage portrait(300, 400, QImage::Format_ARGB32);
  portrait.fill(Qt::white);
  portrait.setPixel(0, 50, qRgb(1, 2, 3));
  const QImage sq = UIImageImageScaleSize::cutImage(portrait);
  EXPECT_EQ(sq.size(), QSize(300, 300));
  EXPECT_EQ(sq.pixel(0, 0), qRgb(1, 2, 3));

  QImage landscape(400, 300, QImage::Format_ARGB32);
  landscape.fill(Qt::white);
  landscape.setPixel(50, 0, qRgb(4, 5, 6));
  const QImage sq2 = UIImageImageScaleSize::cutImage(landscape);
  EXPECT_EQ(sq2.size(), QSize(300, 300));
  EXPECT_EQ(sq2.pixel(0, 0), qRgb(4, 5, 6));
}

TEST_F(ScreenScalingTest, MissingImageGivesEmptyCanvasAndBadTargetNothing) {
  const QImage blank = UIImageImageScaleSize::imageCompressForSizeImage(QImage(), {10, 10});
  EXPECT_EQ(blank.size(), QSize(10, 10));
  EXPECT_TRUE(UIImageImageScaleSize::imageCompressForSizeImage(halves(10, 10), {0, 10}).isNull());
  EXPECT_EQ(UIImageImageScaleSize::imageFromImages({halves(10, 6), halves(4, 4)}).size(), QSize(20, 6));
}
