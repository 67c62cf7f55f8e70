// The rotating circular menu: ring geometry, touch angles, drag, fling and
// coast on the virtual clock, and taps reported to the delegate.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <memory>

#include "CicleButtonView.h"
#include "CircleVobView.h"
#include "CircleVobViewDelegate.h"
#include "Clock.h"
#include "FitScreen.h"
#include "ImageNamed.h"
#include "RoundImageButton.h"
#include "Screen.h"

// A namespace of its own: the test programs are built in unity batches.
namespace rotating_menu_test {
// Picture i and title i belong to the same button, so the two lists must keep equal length and
// order. Button 0 sits 30 degrees below the right, and the rest follow clockwise.
const QStringList kImages = {"shuxin", "quanzi", "renlian", "fujin", "haoyou", "quanyou"};
const QStringList kTitles = {"书信往来", "我的圈子", "人脸识别", "附近圈友", "好友动态", "圈友动态"};

// Records what the menu reports, in order, for the tests to compare. The button pointers are kept
// for identity checks and are not owned.
struct Taps : CircleVobViewDelegate {
  QStringList titles;
  QList<QAbstractButton *> centre;
  void otherButtonPressedWithTitle(const QString &t) override { titles << t; }
  void centerButtonPressed(QAbstractButton *b) override { centre << b; }
};

// A mouse event with exact (sub-point) coordinates, delivered as the
// window system would deliver it to the widget under the finger.
void touch(QWidget *w, QEvent::Type type, const QPointF &local) {
  // Qt reports a move with no causing button but with the left one still held, and a release with
  // the left button as the cause and none held. A drag handler that looks at the held buttons
  // depends on this.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
  // sendEvent delivers at once, so a test can check the menu right after the call, and the event
  // may live on the stack.
  QApplication::sendEvent(w, &e);
}

class RotatingMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    // At this size the design frames are used unscaled: the 300-point menu gets a radius of
    // exactly 150, on which most expected numbers below rest.
    ui::Screen::setSize({320, 568});
  }
  void TearDown() override {
    // The menu goes first, while the virtual clock its coast runs on is still installed and the
    // delegate it points to is alive.
    menu.reset();
    ui::Screen::reset();
    Clock::install(nullptr);
  }
  // Kept out of SetUp so that a test can choose another screen size first; the frame and button
  // sizes are computed from the screen here.
  void build() {
    menu.reset(CircleVobView::initWithFrame(FitScreen::frameFromIphone5Frame(QRectF(10, 114, 300, 300)), QImage()));
    menu->setDelegate(&taps);
    QList<QImage> images;
    for (const QString &n : kImages) images << ui::Image::named(n, QSize(60, 60));
    menu->addSubViewWithSubView(images, kTitles, FitScreen::sizeFromIphone5Size(QSizeF(80, 80)),
                                ui::Image::named("xinzi", QSize(100, 100)));
    menu->show();
  }
  // A point of the disc at `angle` (radians, clockwise from the right) and
  // `radius` from the touch centre.
  QPointF polar(double angle, double radius = 140) const {
    // The y axis points down, so growing angles run clockwise. With radius 150, polar(0, 70) is
    // (220, 150) and polar(M_PI / 2) is (150, 290).
    const double r = menu->mRadius();
    return {r + std::cos(angle) * radius, r + std::sin(angle) * radius};
  }
  // Presses at the first angle, then moves through the others, `dt`
  // seconds apart on the clock; releases at the last one.
  void drag(const QList<double> &angles, double dt, QWidget *on = nullptr) {
    // With `on` given, the events go to that widget, but the angles still refer to the disc, so
    // the widget's place in the disc is subtracted. The offset is read once, before the press.
    QWidget *target = on ? on : menu->circleView();
    const QPointF offset = on ? QPointF(on->mapTo(menu->circleView(), QPoint(0, 0))) : QPointF();
    touch(target, QEvent::MouseButtonPress, polar(angles[0]) - offset);
    for (int i = 1; i < angles.size(); ++i) {
      // Time passes before each move and not before the release. The first move only begins the
      // pan, so n angles give n - 2 turning steps over (n - 2) * dt seconds.
      clock->advance(dt);
      touch(target, QEvent::MouseMove, polar(angles[i]) - offset);
    }
    touch(target, QEvent::MouseButtonRelease, polar(angles.last()) - offset);
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<CircleVobView> menu;
  // Declared after menu and therefore destroyed before it; the reset in TearDown keeps the menu
  // from holding a dead delegate.
  Taps taps;
};

TEST_F(RotatingMenuTest, SixButtonsSitSixtyDegreesApartFromThirtyBelowTheRight) {
  build();
  EXPECT_DOUBLE_EQ(menu->mStartAngle(), 0.5235987755982988);
  EXPECT_EQ(menu->mRadius(), 150);
  EXPECT_EQ(menu->mFlingableValue(), 150);
  EXPECT_EQ(menu->numOfSubView(), 6);
  ASSERT_EQ(menu->btnArray().size(), 6);
  // The six ring buttons plus the centre button, which comes last.
  ASSERT_EQ(menu->subViewArray().size(), 7);
  EXPECT_EQ(menu->subViewArray().last(), menu->buttonCenter());
  // Ring radius 300/2 - 80/2 - 10 = 100 around (150, 150).
  const QPointF expected[6] = {{236.60254, 200}, {150, 250}, {63.39746, 200},
                               {63.39746, 100},  {150, 50},  {236.60254, 100}};
  // Button 0 is at cos 30 * 100 = 86.60 and sin 30 * 100 = 50 from the centre, which gives
  // (236.60, 200). Each next button adds 60 degrees.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const QPointF c = menu->buttonCenterAt(i);
    EXPECT_NEAR(c.x(), expected[i].x(), 1e-4);
    EXPECT_NEAR(c.y(), expected[i].y(), 1e-4);
    CicleButtonView *b = menu->btnArray()[i];
    EXPECT_EQ(b->title(), kTitles[i]);
    EXPECT_EQ(b->titleLabel()->text(), kTitles[i]);
    EXPECT_EQ(b->size(), QSize(80, 80));
    // The 60-point picture is centred in the 80-point width, (80 - 60) / 2 = 10, and the title
    // takes the 20 points left below it.
    EXPECT_EQ(b->button()->geometry(), QRect(10, 0, 60, 60));
    EXPECT_EQ(b->titleLabel()->geometry(), QRect(0, 60, 80, 20));
    EXPECT_EQ(b->titleLabel()->font().pixelSize(), 14);
    // Widgets sit on whole pixels while the computed centres are fractional, hence a tolerance of
    // one point.
    EXPECT_LE((QRectF(b->geometry()).center() - expected[i]).manhattanLength(), 1.0);
  }
}

TEST_F(RotatingMenuTest, CentreButtonTagFrameAndShape) {
  build();
  RoundImageButton *c = menu->buttonCenter();
  EXPECT_EQ(c->tag(), 107);
  // A third of the 300-point frame, centred: (300 - 100) / 2 = 100. The corner radius is half the
  // side, which makes it a circle.
  EXPECT_EQ(c->geometry(), QRect(100, 100, 100, 100));
  EXPECT_DOUBLE_EQ(c->cornerRadius(), 50);
  EXPECT_FALSE(c->backgroundImage().isNull());

  // Without a centre image: red with a black title.
  std::unique_ptr<CircleVobView> plain(CircleVobView::initWithFrame(QRectF(0, 0, 90, 90), QImage()));
  plain->addSubViewWithSubView({}, {"a", "b", "c"}, QSizeF(20, 20), QImage());
  EXPECT_EQ(plain->numOfSubView(), 3) << "titles count when there is no image";
  // The tag follows the number of ring buttons: 104 with three here, 107 with six above.
  EXPECT_EQ(plain->buttonCenter()->tag(), 104);
  EXPECT_EQ(plain->buttonCenter()->backgroundColor(), QColor(Qt::red));
  EXPECT_EQ(plain->buttonCenter()->titleColor(), QColor(Qt::black));
  EXPECT_EQ(plain->buttonCenter()->geometry(), QRect(30, 30, 30, 30));
}

TEST_F(RotatingMenuTest, ScalesWithTheScreen) {
  // Must come before build, which scales by 375 / 320: 300 becomes 351.5625 and 80 becomes 93.75.
  ui::Screen::setSize({375, 667});
  build();
  EXPECT_EQ(menu->mRadius(), 175);  // 351.5625 / 2, cut
  // Ring radius 175.78125 - 46.875 - 10.
  const double rho = 351.5625 / 2 - 93.75 / 2 - 10;
  // The button centres use the uncut half width 175.78125, not mRadius, which has lost its
  // fraction; 175 would miss the 1e-9 tolerance.
  const QPointF c0 = menu->buttonCenterAt(0);
  EXPECT_NEAR(c0.x(), 351.5625 / 2 + std::cos(M_PI / 6) * rho, 1e-9);
  EXPECT_NEAR(c0.y(), 351.5625 / 2 + std::sin(M_PI / 6) * rho, 1e-9);
  // 93.75 rounds to 94 in whole pixels.
  EXPECT_EQ(menu->btnArray()[0]->size(), QSize(94, 94));
}

// An offset from the centre of the disc and the quadrant expected for it, numbered clockwise from
// the lower right.
struct QuadrantCase {
  double dx, dy;
  int quadrant;
};

TEST_F(RotatingMenuTest, QuadrantsCutOffsetsTowardZero) {
  build();
  // Offsets lose their fraction before the sign test, and zero counts as positive. So (-0.5, -0.5)
  // becomes (0, 0) in quadrant 1, and (-1, -0.9) becomes (-1, 0) in quadrant 2.
  const QuadrantCase cases[] = {{5, 5, 1},   {-5, 5, 2},     {-5, -5, 3},  {5, -5, 4},
                                {0, 0, 1},   {-0.5, -0.5, 1}, {-1, -0.9, 2}, {0.9, -1, 4},
                                {-1.2, 0, 2}, {0, -1.5, 4}};
  for (const QuadrantCase &c : cases) {
    EXPECT_EQ(menu->getQuadrant(QPointF(150 + c.dx, 150 + c.dy)), c.quadrant) << c.dx << "," << c.dy;
  }
}

TEST_F(RotatingMenuTest, TouchAnglesAreArcsinesOfTheVerticalOffset) {
  build();
  const double deg = M_PI / 180;
  // An arcsine sees only the height, so points mirrored about the vertical line share an angle:
  // -100 degrees reads as -80, and 150 reads as 30.
  EXPECT_FLOAT_EQ(menu->getAngle(polar(-80 * deg)), float(-80 * deg));
  EXPECT_FLOAT_EQ(menu->getAngle(polar(-100 * deg)), float(-80 * deg));
  EXPECT_FLOAT_EQ(menu->getAngle(polar(150 * deg)), float(30 * deg));
  // Three points from the centre gives the same angle as 140, because the height is divided by the
  // distance.
  EXPECT_FLOAT_EQ(menu->getAngle(polar(30 * deg, 3)), float(30 * deg));
  // The centre itself has no direction: 0, not NaN.
  EXPECT_EQ(menu->getAngle(QPointF(150, 150)), 0.0f);
}

TEST_F(RotatingMenuTest, ASlowDragTurnsTheRingAndStopsDead) {
  build();
  const double start = menu->mStartAngle();
  // 0.5 radians in 0.8 seconds from the start of the pan: about 31 < 150.
  drag({-0.75, -0.6, -0.475, -0.35, -0.225, -0.1}, 0.2);
  // The move to -0.6 starts the pan, so the turn counts from there to -0.1. The speeds quoted in
  // these tests are radians per second times 50: 0.5 / 0.8 * 50 is about 31.
  EXPECT_NEAR(menu->mStartAngle() - start, 0.5, 1e-5);
  EXPECT_NEAR(menu->mTmpAngle(), 0.5, 1e-5);
  EXPECT_FALSE(menu->isPlaying());
  EXPECT_FALSE(CircleVobView::isCoastingTimerRunning());
  const QPointF c0 = menu->buttonCenterAt(0);
  // Button 0 started at 30 degrees, so its own angle must show the same half radian as
  // mStartAngle.
  EXPECT_NEAR(std::atan2(c0.y() - 150, c0.x() - 150), M_PI / 6 + 0.5, 1e-5);
  EXPECT_LE((QRectF(menu->btnArray()[0]->geometry()).center() - c0).manhattanLength(), 1.0);
  // A second of clock time would move the ring if a coast were still running.
  clock->advance(1);
  EXPECT_NEAR(menu->mStartAngle() - start, 0.5, 1e-5);
}

TEST_F(RotatingMenuTest, DraggingOnTheLeftTurnsTheSameWay) {
  build();
  const double start = menu->mStartAngle();
  // Clockwise on the left half: the finger goes up, the arcsine goes down.
  drag({M_PI - 0.05, M_PI + 0.1, M_PI + 0.2, M_PI + 0.3}, 1);
  EXPECT_NEAR(menu->mStartAngle() - start, 0.2, 1e-5);
}

TEST_F(RotatingMenuTest, CrossingTheVerticalLineAtTheTopTurnsNothing) {
  build();
  const double deg = M_PI / 180;
  const double start = menu->mStartAngle();
  // The pan starts at -80 degrees, and -100 degrees also has the arcsine -80, so the difference is
  // zero although the finger moved 20 degrees.
  drag({-70 * deg, -80 * deg, -100 * deg}, 1);
  EXPECT_NEAR(menu->mStartAngle(), start, 1e-6);
}

TEST_F(RotatingMenuTest, AFastDragCoastsAndSlowsDownOnTheClock) {
  build();
  // Four steps of 0.1 radians in 0.04 seconds: 500 > 150.
  drag({-0.7, -0.6, -0.5, -0.4, -0.3, -0.2}, 0.01);
  EXPECT_TRUE(menu->isPlaying());
  EXPECT_TRUE(CircleVobView::isCoastingTimerRunning());
  // The coast takes over the size of the last drag step, from -0.3 to -0.2.
  EXPECT_NEAR(CircleVobView::coastingStep(), 0.1, 1e-5);
  const double released = menu->mStartAngle();

  int turningTicks = 0;
  double previous = released;
  double firstTurn = 0;
  // Runs past the expected end at tick 42, so a coast that went on or started again would add to
  // turningTicks.
  for (int tick = 1; tick <= 60; ++tick) {
    clock->advance(CircleVobView::kCoastInterval);
    // An exact comparison is right here: a tick that does not turn the ring leaves the angle
    // untouched.
    if (menu->mStartAngle() != previous) {
      if (!firstTurn) firstTurn = menu->mStartAngle() - previous;
      ++turningTicks;
      EXPECT_TRUE(menu->isPlaying());
    }
    previous = menu->mStartAngle();
    if (tick == 41) EXPECT_TRUE(menu->isPlaying()) << "still coasting after 0.615 s";
    if (tick == 42) EXPECT_FALSE(menu->isPlaying()) << "stopped on the 42nd tick, 0.63 s after release";
  }
  EXPECT_NEAR(firstTurn, 0.1, 1e-5) << "the first tick repeats the last drag step";
  EXPECT_EQ(turningTicks, 41);
  // Each tick turns by the previous step divided by 1.03. The 41 steps 0.1, 0.0971, 0.0943 and so
  // on, down to about 0.0307, add up to about 2.411.
  EXPECT_NEAR(menu->mStartAngle() - released, 2.4113, 1e-3);
  EXPECT_FALSE(CircleVobView::isCoastingTimerRunning());
}

TEST_F(RotatingMenuTest, ALongDragThatTurnsLittleDoesNotCoastEvenIfItEndsFast) {
  build();
  // Written out instead of using drag because the moves are not evenly spaced in time. The pan
  // starts at the move to -0.9.
  touch(menu->circleView(), QEvent::MouseButtonPress, polar(-1.0));
  touch(menu->circleView(), QEvent::MouseMove, polar(-0.9));
  for (int i = 1; i <= 5; ++i) {
    clock->advance(1);
    touch(menu->circleView(), QEvent::MouseMove, polar(-0.9 + 0.02 * i));
  }
  // A quick 0.3-radian flick at the end of the same drag.
  clock->advance(0.01);
  // Taken alone, this step would be 0.3 / 0.01 * 50 = 1500, far over the limit. The speed is
  // measured over the whole pan, so the slow five seconds before it decide.
  touch(menu->circleView(), QEvent::MouseMove, polar(-0.5));
  touch(menu->circleView(), QEvent::MouseButtonRelease, polar(-0.5));
  EXPECT_NEAR(menu->mTmpAngle(), 0.4, 1e-5);
  EXPECT_FALSE(menu->isPlaying()) << "0.4 rad over 5 s is 4, far below 150";
  EXPECT_FALSE(CircleVobView::isCoastingTimerRunning());
}

TEST_F(RotatingMenuTest, ANewDragDuringACoastReplacesTheStepWithoutASecondTimer) {
  build();
  drag({-0.7, -0.6, -0.5, -0.4, -0.3, -0.2}, 0.01);
  ASSERT_TRUE(menu->isPlaying());
  // Three ticks shrink the step below 0.1, so the 0.05 expected next can only come from the new
  // drag.
  clock->advance(CircleVobView::kCoastInterval * 3);
  // A slow drag while coasting: each move sets the step.
  touch(menu->circleView(), QEvent::MouseButtonPress, polar(0.3));
  touch(menu->circleView(), QEvent::MouseMove, polar(0.4));
  touch(menu->circleView(), QEvent::MouseMove, polar(0.45));
  // The first move begins the pan; the second, from 0.4 to 0.45, sets the step.
  EXPECT_NEAR(CircleVobView::coastingStep(), 0.05, 1e-5);
  touch(menu->circleView(), QEvent::MouseButtonRelease, polar(0.45));
  EXPECT_TRUE(menu->isPlaying());
  // Read after the release, so the differences below hold coast ticks alone. The first tick uses
  // the step as it is, and the division by 1.03 shows from the second.
  const double before = menu->mStartAngle();
  clock->advance(CircleVobView::kCoastInterval);
  EXPECT_NEAR(menu->mStartAngle() - before, 0.05, 1e-5) << "the coast goes on from the last move's step";
  clock->advance(CircleVobView::kCoastInterval);
  EXPECT_NEAR(menu->mStartAngle() - before, 0.05 + 0.05 / 1.03, 1e-5);
}

TEST_F(RotatingMenuTest, DestroyingTheMenuStopsItsCoast) {
  build();
  drag({-0.7, -0.6, -0.5, -0.4, -0.3, -0.2}, 0.01);
  ASSERT_TRUE(CircleVobView::isCoastingTimerRunning());
  // The coast state is reached through static functions and does not vanish with the object, so
  // destroying the menu has to stop the timer itself.
  menu.reset();
  EXPECT_FALSE(CircleVobView::isCoastingTimerRunning());
  clock->advance(1);  // no tick reaches the freed menu
}

TEST_F(RotatingMenuTest, TapsReportTitlesAndTheCentreButton) {
  build();
  // Out of ring order, so that the reported titles must come from the tapped button and not from a
  // running count.
  for (int i : {3, 0, 5}) {
    QAbstractButton *b = menu->btnArray()[i]->button();
    touch(b, QEvent::MouseButtonPress, QPointF(30, 30));
    touch(b, QEvent::MouseButtonRelease, QPointF(30, 30));
  }
  EXPECT_EQ(taps.titles, (QStringList{"附近圈友", "书信往来", "圈友动态"}));
  touch(menu->buttonCenter(), QEvent::MouseButtonPress, QPointF(50, 50));
  touch(menu->buttonCenter(), QEvent::MouseButtonRelease, QPointF(50, 50));
  ASSERT_EQ(taps.centre.size(), 1);
  EXPECT_EQ(taps.centre[0], menu->buttonCenter());

  // Without a delegate nothing is reported, and nothing breaks.
  menu->setDelegate(nullptr);
  touch(menu->buttonCenter(), QEvent::MouseButtonPress, QPointF(50, 50));
  touch(menu->buttonCenter(), QEvent::MouseButtonRelease, QPointF(50, 50));
  // Still the one report from before the delegate was removed.
  EXPECT_EQ(taps.centre.size(), 1);
}

TEST_F(RotatingMenuTest, ADragThatStartsOnAButtonTurnsTheRingAndTapsNothing) {
  build();
  const double start = menu->mStartAngle();
  // Button 5 sits at -30 degrees. Only the second move turns the ring, by 0.1, so the button is
  // still where drag measured its offset when that move arrives.
  drag({-0.9, -0.7, -0.6}, 1, menu->btnArray()[5]->button());
  EXPECT_TRUE(taps.titles.isEmpty());
  EXPECT_NEAR(menu->mStartAngle() - start, 0.1, 1e-5);
  EXPECT_FALSE(menu->btnArray()[5]->button()->isDown());
}

TEST_F(RotatingMenuTest, SubViewOutGivesTheTagAsText) {
  build();
  QStringList got;
  menu->subViewOut(menu->buttonCenter());  // no callback: nothing
  menu->setClickSomeOne([&got](const QString &t) { got << t; });
  menu->subViewOut(menu->buttonCenter());
  // One entry for two calls: the call made before the callback was set left nothing behind to be
  // reported later.
  EXPECT_EQ(got, QStringList{"107"});
}

TEST_F(RotatingMenuTest, DrawsTheRingOnAWhiteDisc) {
  ui::Screen::setSize({375, 667});
  build();
  QWidget page;
  page.resize(375, 667);
  page.setAutoFillBackground(true);
  QPalette pal = page.palette();
  // A tint that is not white, so that a pixel of the page can be told from a pixel of the disc.
  pal.setColor(QPalette::Window, QColor(236, 240, 244));
  page.setPalette(pal);
  // The page now counts as the menu's parent and would delete it, while the unique_ptr owns it
  // too. The last line of the test undoes this.
  menu->setParent(&page);
  menu->setCenter(QPointF(375 / 2.0, 667 / 2.0 - FitScreen::floatFromIphone5Float(16)));
  page.show();
  const QImage img = page.grab().toImage();
  const QPoint origin = menu->pos();
  // Takes a point in the menu's coordinates and reads it from the picture of the page.
  auto at = [&](const QPointF &p) { return img.pixelColor((QPointF(origin) + p).toPoint()); };
  // The disc between the ring and the centre button is white (drawn at 0.8).
  EXPECT_GT(at(polar(0, 70)).lightness(), 230);
  // The ring pictures and the centre button are coloured.
  auto colouredShare = [&](const QRect &r) {
    int coloured = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) coloured += img.pixelColor(x, y).hslSaturation() > 60;
    return double(coloured) / (r.width() * r.height());
  };
  for (int i = 0; i < 6; ++i) {
    QAbstractButton *b = menu->btnArray()[i]->button();
    const QRect r(b->mapTo(&page, QPoint(0, 0)), b->size());
    // The margin leaves out the corners and rim, where the disc may show beside the round picture.
    EXPECT_GT(colouredShare(r.adjusted(8, 8, -8, -8)), 0.3) << "button " << i;
  }
  const QRect centre(menu->buttonCenter()->mapTo(&page, QPoint(0, 0)), menu->buttonCenter()->size());
  EXPECT_GT(colouredShare(centre.adjusted(20, 20, -20, -20)), 0.3);
  // Outside the disc, the page shows.
  EXPECT_EQ(at(QPointF(3, 3)), QColor(236, 240, 244));
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  // Writes the picture for a person to look at when the variable names a directory; otherwise
  // nothing is saved.
  if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/rotating-menu.png"));
  // Without this, the page would delete the menu on leaving the scope and TearDown would delete it
  // again. The checks above are EXPECTs, so a failure still reaches this line.
  menu->setParent(nullptr);
}

// The disc's shadow fades out inside the view: the view's bottom and right
// edges never cut it flat.
TEST_F(RotatingMenuTest, TheDiscsShadowIsRoundAtTheBottom) {
  build();
  QWidget *disc = menu->circleView();
  QImage image(disc->size(), QImage::Format_ARGB32_Premultiplied);
  // On a transparent ground, the alpha of a pixel is what the disc itself painted there.
  image.fill(Qt::transparent);
  // Empty flags leave out the window background and the child widgets, which the default flags
  // would draw, so the buttons cannot add to the edge pixels.
  disc->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  int strongest = 0;
  // The strongest alpha on the bottom row, then on the right column. A shadow cut off by the view
  // would leave a dark line there; below 64 of 255 it counts as faded.
  for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, image.height() - 1)));
  for (int y = 0; y < image.height(); ++y) strongest = std::max(strongest, qAlpha(image.pixel(image.width() - 1, y)));
  EXPECT_LT(strongest, 64) << "the edge cuts the shadow";
}

}  // namespace rotating_menu_test
