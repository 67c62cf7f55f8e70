// The one animation engine: steps on the app clock, lands on the end exactly,
// and stops when its guard goes.
#include <QPointer>
#include <QWidget>

#include "UiFixture.h"
#include "ViewAnimator.h"

// Each test starts an animation, moves the fixture's clock by hand and then reads what the
// callbacks left in local variables. Those callbacks capture the locals by reference, so an
// animation must have ended or been stopped before they leave scope.
class ViewAnimatorTest : public UiFixture {};

TEST_F(ViewAnimatorTest, StepsRiseToOneThenDoneRunsOnce) {
  QObject guard;
  QList<double> steps;
  int done = 0;
  const quint64 id = ui::ViewAnimator::animate(&guard, 0.5, [&](double t) { steps << t; }, [&] { ++done; });
  EXPECT_TRUE(ui::ViewAnimator::isRunning(id));
  clock->advance(0.25);
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_LT(steps.last(), 1.0);
  EXPECT_EQ(done, 0);
  // Two quarters add up to exactly 0.5 in binary, so this advance reaches the duration without
  // rounding short of it.
  clock->advance(0.25);
  EXPECT_DOUBLE_EQ(steps.last(), 1.0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(ui::ViewAnimator::isRunning(id));
  for (int i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1], steps[i]);
  // Time past the end would expose a second call of done.
  clock->advance(1.0);
  EXPECT_EQ(done, 1);
}

TEST_F(ViewAnimatorTest, NothingRunsOnceTheGuardIsGone) {
  struct Case {
    const char *name;
    double destroyAt;  // seconds into a 0.3 s animation; past the end: in the last step
  };
  const Case cases[] = {{"before the first step", 0.0}, {"half way", 0.15}, {"in the last step", 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *guard = new QObject;
    // Turns null when the guard is deleted, whether by the step callback or by the loop body.
    QPointer<QObject> g(guard);
    int stepsAfter = 0, done = 0;
    bool gone = false;
    ui::ViewAnimator::animate(
        guard, 0.3,
        [&](double t) {
          if (gone) ++stepsAfter;
          // The advance of 1.0 overshoots the 0.3 s, so t reaches 1.0 and the guard dies inside
          // its own step; done must still stay silent.
          if (t >= 1.0 && c.destroyAt >= 1.0) {
            delete g.data();
            gone = true;
          }
        },
        [&] { ++done; });
    if (c.destroyAt < 1.0) {
      clock->advance(c.destroyAt);
      delete guard;
      gone = true;
    }
    clock->advance(1.0);
    EXPECT_EQ(stepsAfter, 0);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(g.isNull());
  }
}

TEST_F(ViewAnimatorTest, ANewFrameAnimationReplacesTheRunningOne) {
  QWidget view(root->view());
  view.setGeometry(0, 0, 10, 10);
  int firstDone = 0, secondDone = 0;
  const quint64 first = ui::ViewAnimator::animateFrame(&view, QRect(100, 0, 10, 10), 0.3, [&] { ++firstDone; });
  clock->advance(0.1);
  ui::ViewAnimator::animateFrame(&view, QRect(0, 200, 20, 20), 0.3, [&] { ++secondDone; });
  EXPECT_FALSE(ui::ViewAnimator::isRunning(first));
  // Now 0.4 s after the first began, past its 0.3 s, so a surviving first animation would have
  // counted in firstDone.
  clock->advance(0.3);
  EXPECT_EQ(view.geometry(), QRect(0, 200, 20, 20));
  EXPECT_EQ(firstDone, 0);
  EXPECT_EQ(secondDone, 1);
}
