#include <gtest/gtest.h>
#include <QColor>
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
