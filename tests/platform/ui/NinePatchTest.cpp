// Stretchable pictures keep their caps and stretch the pixel after them.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "NinePatch.h"

TEST(NinePatchTest, CapsStayAndTheMiddleStretches) {
  // 10 x 10: red left cap of 3 columns, green stretch column, blue right part;
  // the rows mark the top cap the same way in the alpha-free picture below.
  QImage src(10, 10, QImage::Format_RGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src.setPixel(x, y, x < 3 ? qRgb(255, 0, 0) : x == 3 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
  QImage out(60, 30, QImage::Format_RGB32);
  out.fill(Qt::white);
  {
    QPainter p(&out);
    ui::NinePatch::draw(p, out.rect(), src, 3, 4);
  }
  struct Probe {
    int x;
    QRgb expect;
  };
  // Left cap 3 wide, right part 6 wide (10 - 3 - 1), the rest is the stretched column.
  const Probe probes[] = {{1, qRgb(255, 0, 0)}, {10, qRgb(0, 255, 0)}, {50, qRgb(0, 255, 0)}, {56, qRgb(0, 0, 255)}};
  for (const Probe &p : probes)
    for (int y : {1, 15, 28}) EXPECT_EQ(out.pixel(p.x, y), p.expect) << p.x << "," << y;
  // A target smaller than the caps still fills it without drawing outside.
  QImage small(20, 20, QImage::Format_RGB32);
  small.fill(Qt::white);
  {
    QPainter p(&small);
    ui::NinePatch::draw(p, QRect(0, 0, 5, 20), src, 3, 4);
  }
  EXPECT_EQ(small.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_NE(small.pixel(1, 10), qRgb(255, 255, 255));
}
