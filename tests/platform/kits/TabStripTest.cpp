// The segment strip: segments share the width or scroll when the titles are
// wide, the stripe lies under the selected segment across its width, a tap
// on another segment selects it and reports once, and the colours show.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "TabStrip.h"

namespace {

TEST(TabStrip, TapsSelectAndReportOnlyAChange) {
  TabStrip strip({"需求信息", "供应信息"});
  strip.resize(320, 44);
  strip.show();
  EXPECT_EQ(strip.selectedSegmentIndex(), 0);
  QList<int> reported;
  int signalled = 0;
  QObject::connect(&strip, &TabStrip::valueChanged, [&](int) { ++signalled; });
  strip.setIndexChangeAction([&](TabStrip *s) { reported << s->selectedSegmentIndex(); });

  EXPECT_DOUBLE_EQ(strip.segmentWidth(), 160);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(240, 20));
  EXPECT_EQ(strip.selectedSegmentIndex(), 1);
  // The same segment again, outside every segment, a drag: nothing.
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(200, 20));
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(&strip, QPoint(60, 20));
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(60, 20));
  EXPECT_EQ(strip.selectedSegmentIndex(), 1);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(reported, (QList<int>{1, 0}));
  EXPECT_EQ(signalled, 2);
  // Setting the index from code reports nothing.
  strip.setSelectedSegmentIndex(1);
  strip.setSelectedSegmentIndex(7);
  EXPECT_EQ(strip.selectedSegmentIndex(), 1);
  EXPECT_EQ(reported.size(), 2);
}

TEST(TabStrip, TheStripeLiesUnderTheSelectedSegmentInItsColour) {
  TabStrip strip({"需求信息", "供应信息"});
  strip.resize(320, 44);
  strip.setSegmentEdgeInsets(10, 10);
  const QColor blue(0, 93, 180, 204);
  strip.setTitleColor(Qt::black);
  strip.setSelectedTitleColor(blue);
  strip.setSelectionIndicatorColor(blue);
  strip.setSelectedSegmentIndex(1);
  EXPECT_EQ(strip.selectionIndicatorRect(), QRectF(160, 44 - TabStrip::kIndicatorHeight, 160, TabStrip::kIndicatorHeight));
  const QImage shot = strip.grab().toImage();
  // Blue at 80 % over white, under the second segment; white under the first.
  const QColor under = shot.pixelColor(240, 43);
  EXPECT_NEAR(under.red(), 51, 3);
  EXPECT_NEAR(under.green(), 125, 3);
  EXPECT_NEAR(under.blue(), 195, 3);
  EXPECT_EQ(shot.pixelColor(80, 43), QColor(Qt::white));
  // The selected title is drawn in blue, the other one in black.
  auto hasInk = [&](int x0, int x1, auto pred) {
    for (int y = 0; y < 40; ++y)
      for (int x = x0; x < x1; ++x)
        if (pred(shot.pixelColor(x, y))) return true;
    return false;
  };
  auto bluish = [](const QColor &c) { return c.blue() > c.red() + 60; };
  auto dark = [](const QColor &c) { return c.red() < 80 && c.blue() < 80; };
  EXPECT_TRUE(hasInk(160, 320, bluish));
  EXPECT_FALSE(hasInk(0, 160, bluish));
  EXPECT_TRUE(hasInk(0, 160, dark));
}

TEST(TabStrip, WideTitlesScrollAndTheSelectedOneComesIntoView) {
  QStringList titles;
  for (int i = 0; i < 8; ++i) titles << QStringLiteral("很长的分类标题%1").arg(i);
  TabStrip strip(titles);
  strip.resize(320, 44);
  strip.setSegmentEdgeInsets(10, 10);
  strip.show();
  const double w = strip.segmentWidth();
  ASSERT_GT(w * titles.size(), 320);
  // Without scrolling the strip stays put.
  strip.setScrollOffset(100);
  EXPECT_EQ(strip.scrollOffset(), 0);
  strip.setScrollEnabled(true);
  strip.setSelectedSegmentIndex(7);
  EXPECT_DOUBLE_EQ(strip.scrollOffset(), strip.maxScrollOffset());
  EXPECT_DOUBLE_EQ(strip.segmentRect(7).right(), 320);
  // A drag to the right scrolls back, bounded at the start.
  QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(&strip, QPoint(200, 20));
  QTest::mouseMove(&strip, QPoint(4000, 20));
  QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(4000, 20));
  EXPECT_EQ(strip.scrollOffset(), 0);
  EXPECT_EQ(strip.selectedSegmentIndex(), 7);
  // A tap picks the segment under it, the offset counted in.
  strip.setScrollOffset(w);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(5, 20));
  EXPECT_EQ(strip.selectedSegmentIndex(), 1);
}

}  // namespace
