// Moves and fades of the picture viewer: an even pace on the app clock, the
// exact target at the end, then the completion.
#include <QPointer>
#include <QWidget>

#include "../../platform/ui/UiFixture.h"
#include "ViewAnimation.h"

class ViewAnimationTest : public UiFixture {};

TEST_F(ViewAnimationTest, MovesAndFadesAtAnEvenPaceAndLandOnTheTarget) {
  QWidget view(root->view());
  view.move(0, 0);
  int moved = 0, faded = 0;
  // Both animations run on one view at the same time, and each must finish with its own
  // completion.
  ViewAnimation::moveTo(&view, QPoint(100, -500), 0.5, [&] { ++moved; });
  ViewAnimation::fadeTo(&view, 0.0, 0.5, [&] { ++faded; });
  clock->advance(0.25);
  // Half the time gives half the way: 50 of 100 across and -250 of -500 down. The tolerances allow
  // for the animation moving in steps.
  EXPECT_NEAR(view.x(), 50, 2);
  EXPECT_NEAR(view.y(), -250, 10);
  EXPECT_NEAR(ViewAnimation::alpha(&view), 0.5, 0.05);
  EXPECT_EQ(moved + faded, 0);
  clock->advance(0.25);
  EXPECT_EQ(view.pos(), QPoint(100, -500));
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(&view), 0.0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(faded, 1);
}

TEST_F(ViewAnimationTest, AlphaIsClampedAndAGoneViewStopsTheAnimation) {
  QWidget shown;
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(&shown), 1.0);
  // A missing view counts as fully transparent, while a view that was never faded counts as
  // opaque.
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(nullptr), 0.0);
  ViewAnimation::setAlpha(&shown, 3.0);
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(&shown), 1.0);
  ViewAnimation::setAlpha(&shown, -1.0);
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(&shown), 0.0);

  auto *view = new QWidget(root->view());
  int done = 0;
  ViewAnimation::moveTo(view, QPoint(0, 300), 0.5, [&] { ++done; });
  clock->advance(0.2);
  // Deleted 0.2 s into a move of 0.5 s. The clock then runs well past the end, yet the completion
  // must not fire for a view that is gone.
  delete view;
  clock->advance(1.0);
  EXPECT_EQ(done, 0);
}
