// Taps on the app clock: a single tap, a tap that moved too far, a double
// tap that a single tap waits for, and a tap that gives way to a long press.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "LongPressGestureRecognizer.h"
#include "TapGestureRecognizer.h"
#include "UiFixture.h"

namespace {

class TapGestureRecognizerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    area = new QWidget(root->view());
    area->setGeometry(20, 100, 200, 200);
    inner = new QLabel(QStringLiteral("里面"), area);  // taps land on the child
    inner->setGeometry(10, 10, 100, 100);
    area->show();
  }
  QWidget *area = nullptr;
  QLabel *inner = nullptr;
};

TEST_F(TapGestureRecognizerTest, APressLetGoNearWhereItBeganIsATap) {
  QList<QPoint> taps;
  new ui::TapGestureRecognizer(area, [&](ui::TapGestureRecognizer *g) { taps << g->locationInView(area); });
  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_EQ(taps.size(), 1);
  EXPECT_EQ(taps.first(), QPoint(15, 16));
  // Dragged further than 10 points: no tap.
  QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(inner, QPoint(30, 5));
  QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(30, 5));
  EXPECT_EQ(taps.size(), 1);
  // Outside the view: nothing.
  QTest::mouseClick(root->view(), Qt::LeftButton, {}, QPoint(300, 500));
  EXPECT_EQ(taps.size(), 1);
}

TEST_F(TapGestureRecognizerTest, ASingleTapWaitsForTheDoubleTapToRunOut) {
  int singles = 0, doubles = 0;
  auto *twice = new ui::TapGestureRecognizer(area, [&](ui::TapGestureRecognizer *) { ++doubles; });
  twice->setNumberOfTapsRequired(2);
  auto *once = new ui::TapGestureRecognizer(area, [&](ui::TapGestureRecognizer *) { ++singles; });
  once->requireGestureRecognizerToFail(twice);

  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(once->isPending());
  clock->advance(0.29);
  EXPECT_EQ(singles, 0);
  clock->advance(0.02);
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 0);

  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(0.1);
  // The window system sends a double click in place of the second press.
  QTest::mouseDClick(inner, Qt::LeftButton, {}, QPoint(6, 5));
  QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(6, 5));
  EXPECT_EQ(doubles, 1);
  clock->advance(1);
  EXPECT_EQ(singles, 1) << "the taps of a double tap are no single taps";

  // Two taps too far apart in time are two single taps.
  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(0.35);
  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(0.35);
  EXPECT_EQ(singles, 3);
  EXPECT_EQ(doubles, 1);
}

TEST_F(TapGestureRecognizerTest, ALongPressThatBeganIsNoTap) {
  int taps = 0, presses = 0;
  auto *press = new ui::LongPressGestureRecognizer(area, [&](ui::LongPressGestureRecognizer *g) {
    if (g->state() == ui::LongPressGestureRecognizer::State::Began) ++presses;
  });
  auto *tap = new ui::TapGestureRecognizer(area, [&](ui::TapGestureRecognizer *) { ++taps; });
  tap->requireGestureRecognizerToFail(press);
  QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(0.6);
  QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(taps, 0);
  // Let go before the long press begins: a tap.
  QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(0.2);
  QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(presses, 1);
}

// Closing a bar or a menu from its own tap removes the view under the finger.
TEST_F(TapGestureRecognizerTest, TheActionMayTakeTheViewWithIt) {
  int taps = 0;
  new ui::TapGestureRecognizer(area, [&](ui::TapGestureRecognizer *) {
    ++taps;
    delete area;
    area = nullptr;
  });
  QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(area, nullptr);
  // Through the window, as the member clicks.
  auto *again = new QWidget(root->view());
  again->setGeometry(20, 100, 100, 100);
  again->show();
  new ui::TapGestureRecognizer(again, [&](ui::TapGestureRecognizer *) {
    ++taps;
    delete again;
  });
  clickWindowAt(again->mapTo(window.get(), QPoint(10, 10)));
  EXPECT_EQ(taps, 2);
}

}  // namespace
