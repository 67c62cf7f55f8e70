// The overlay HUD component on its own.
#include "OverlayHud.h"
#include "UiFixture.h"

using ui::OverlayHud;

class OverlayHudTest : public UiFixture {};

// Two HUDs on one window come off one at a time, the later one first. hideOn leaves the lower one
// in the list, dismiss() then takes that one without being given a view, and a further hideOn
// returns false because nothing is left to hide.
TEST_F(OverlayHudTest, HideOnTakesTopmostAndRemovesIt) {
  OverlayHud *lower = OverlayHud::showOn(window.get(), true);
  OverlayHud *upper = OverlayHud::showOn(window.get(), true);
  EXPECT_EQ(OverlayHud::topHudIn(window.get()), upper);
  EXPECT_TRUE(OverlayHud::hideOn(window.get(), true));
  EXPECT_EQ(OverlayHud::hudsIn(window.get()), QList<OverlayHud *>{lower});
  OverlayHud::dismiss();  // the key window
  EXPECT_TRUE(OverlayHud::hudsIn(window.get()).isEmpty());
  EXPECT_FALSE(OverlayHud::hideOn(window.get(), true));
  EXPECT_EQ(OverlayHud::showOn(nullptr, true), nullptr);
}

// hideAllOn returns how many HUDs it took: 2 for the window here, then 0 once it is empty, and 0
// for a null view. The HUD on the second widget has to survive the first call.
TEST_F(OverlayHudTest, HideAllOnTakesEveryHudOfTheViewOnly) {
  OverlayHud::showOn(window.get(), true);
  OverlayHud::showOn(window.get(), false);
  QWidget other;
  OverlayHud *elsewhere = OverlayHud::showOn(&other, false);
  EXPECT_EQ(OverlayHud::hideAllOn(window.get(), true), 2);
  EXPECT_TRUE(OverlayHud::hudsIn(window.get()).isEmpty());
  EXPECT_EQ(OverlayHud::hudsIn(&other), QList<OverlayHud *>{elsewhere});
  EXPECT_EQ(OverlayHud::hideAllOn(window.get(), true), 0);
  EXPECT_EQ(OverlayHud::hideAllOn(nullptr, true), 0);
}

TEST_F(OverlayHudTest, HideAfterRunsOnClockAndPresentAgainCancelsIt) {
  OverlayHud *hud = OverlayHud::showOn(window.get(), false);
  hud->hideAfter(0.7);
  // 0.69 s falls just short of the 0.7 s delay, and the next step brings the total to 0.71 s, just
  // past it.
  clock->advance(0.69);
  EXPECT_TRUE(hud->isShowing());
  clock->advance(0.02);
  EXPECT_FALSE(hud->isShowing());
  // Not removed unless asked: it can come back.
  hud->present(false);
  hud->hideAfter(1.0);
  // Presented again before the second has passed, which must drop the pending hide; if it stayed,
  // advancing by 5 s would run it.
  hud->present(false);
  clock->advance(5);
  EXPECT_TRUE(hud->isShowing());
}

TEST_F(OverlayHudTest, FollowsItsViewSizeAndBoxGrowsWithCaption) {
  OverlayHud *hud = OverlayHud::showOn(window.get(), false);
  hud->setMode(OverlayHud::Mode::Text);
  hud->setCaption(QStringLiteral("短"));
  const double shortWidth = hud->bezelRect().width();
  hud->setCaption(QStringLiteral("这是一个比较长的提示文字"));
  EXPECT_GT(hud->bezelRect().width(), shortWidth);
  hud->setEdgeMargin(30);
  // A margin of 30 above and below the caption already makes 60, so the box has to be taller than
  // that.
  EXPECT_GT(hud->bezelRect().height(), 60.0);
  window->resize(320, 568);
  EXPECT_EQ(hud->geometry(), window->rect());
  EXPECT_NEAR(hud->bezelRect().center().x(), 160.0, 1e-6);
}

TEST_F(OverlayHudTest, BundleImagesAreDrawnAndUnknownNamesAreEmpty) {
  for (const char *name : {"error.png", "success.png"}) {
    const QPixmap pm = OverlayHud::bundleImage(QString::fromLatin1(name));
    ASSERT_FALSE(pm.isNull()) << name;
    const QImage img = pm.toImage();
    int opaque = 0;
    // Counts the pixels that are more than half opaque, since a pixmap can be non-null and still
    // be fully transparent.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 128;
    EXPECT_GT(opaque, 50) << name;
  }
  EXPECT_NE(OverlayHud::bundleImage(QStringLiteral("error.png")).toImage(),
            OverlayHud::bundleImage(QStringLiteral("success.png")).toImage());
  EXPECT_TRUE(OverlayHud::bundleImage(QStringLiteral("other.png")).isNull());
}
