// The text hint and the controller's spinner HUD.
#include "OverlayHud.h"
#include "UiFixture.h"

using ui::OverlayHud;

// The tests look at the window the fixture calls `window`, while most hints are asked for through
// its `root` controller. Both helpers read the window afresh on each call, so a list taken before
// a hint was shown or removed has to be fetched again.
class HintTest : public UiFixture {
 protected:
  QList<OverlayHud *> windowHuds() { return OverlayHud::hudsIn(window.get()); }
  // Signed distance in points, positive when the box sits below the middle: a box centred at y 440
  // in a window 480 high gives 440 - 240 = 200.
  double centreBelowWindowCentre(OverlayHud *hud) { return hud->bezelRect().center().y() - window->height() / 2.0; }
};

TEST_F(HintTest, ControllerOffScreenStillShowsHintOnAppWindow) {
  ui::ViewController offScreen;  // never shown, view never loaded
  offScreen.showHint(QStringLiteral("加载失败，请重试"));
  const auto huds = windowHuds();
  ASSERT_EQ(huds.size(), 1);
  OverlayHud *hud = huds.first();
  EXPECT_TRUE(hud->isVisible());
  EXPECT_EQ(hud->caption(), QStringLiteral("加载失败，请重试"));
  EXPECT_EQ(hud->mode(), OverlayHud::Mode::Text);
  EXPECT_FLOAT_EQ(hud->edgeMargin(), 10.0f);
  EXPECT_FALSE(hud->userInteractionEnabled());
  EXPECT_TRUE(hud->removeOnHide());
  // The hint goes to the app window, so nothing needs this controller's own view. Showing a hint
  // must not load the view as a side effect.
  EXPECT_FALSE(offScreen.isViewLoaded());
}

TEST_F(HintTest, HintGoesToDelegateWindowBeforeKeyWindow) {
  struct Delegate : ui::ApplicationDelegate {
    ui::Window *w = nullptr;
    ui::Window *window() const override { return w; }
  } delegate;
  ui::Window appWindow;
  delegate.w = &appWindow;
  ui::Application::shared().setDelegate(&delegate);
  root->showHint(QStringLiteral("暂时不可用"));
  EXPECT_EQ(OverlayHud::hudsIn(&appWindow).size(), 1);
  // The fixture's window has to stay empty, which shows that the hint went to the delegate's
  // window alone and not to both.
  EXPECT_TRUE(windowHuds().isEmpty());
}

TEST_F(HintTest, EachHintVanishesTwoSecondsAfterItsOwnCall) {
  root->showHint(QStringLiteral("第一"));
  clock->advance(1.0);
  root->showHint(QStringLiteral("第二"));
  // Both hints are up together: a new hint neither replaces the one before nor extends its time.
  // The first, called at t = 0, ends at 2, and the second, called at t = 1, ends at 3.
  ASSERT_EQ(windowHuds().size(), 2);
  // Each advance is added to the time already passed, beginning from t = 1: 1 + 0.999 = 1.999,
  // then + 0.002 = 2.001. The steps thus check just before and just after each end.
  struct Step {
    double advance;
    QStringList showing;
  };
  const Step steps[] = {
      {0.999, {QStringLiteral("第一"), QStringLiteral("第二")}},  // t = 1.999
      {0.002, {QStringLiteral("第二")}},                          // t = 2.001
      {0.997, {QStringLiteral("第二")}},                          // t = 2.998
      {0.003, {}},                                                  // t = 3.001
  };
  for (const Step &s : steps) {
    clock->advance(s.advance);
    QStringList captions;
    for (OverlayHud *hud : windowHuds())
      if (hud->isVisible()) captions << hud->caption();
    // Taking 1000 off the clock's reading gives the same t that the step table uses.
    EXPECT_EQ(captions, s.showing) << "at " << clock->now() - 1000.0;
  }
  // Deferred deletions have to run before the search, because `findChildren` would still find a
  // hidden HUD that is only waiting to be deleted.
  flushDeletes();
  EXPECT_TRUE(window->findChildren<OverlayHud *>().isEmpty());
}

TEST_F(HintTest, TouchesPassThroughHintButNotThroughInteractiveHud) {
  struct Case {
    bool hint;  // the text hint, or a HUD that keeps its touch handling
    int clicksExpected;
  };
  // One click in the same spot reaches the button under a hint (1) and is held back by a HUD that
  // handles touches (0).
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    auto *button = new QPushButton(QStringLiteral("下面的按钮"), root->view());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    OverlayHud *hud = nullptr;
    if (c.hint) {
      root->showHint(QStringLiteral("提示"));
      hud = OverlayHud::topHudIn(window.get());
    } else {
      hud = OverlayHud::showOn(window.get(), false);
      hud->setCaption(QStringLiteral("请稍候"));
    }
    ASSERT_NE(hud, nullptr);
    // Put the button right under the hint's box.
    button->setGeometry(hud->bezelRect().toAlignedRect());
    button->show();
    clickWindowAt(hud->bezelRect().center().toPoint());
    EXPECT_EQ(clicks, c.clicksExpected) << (c.hint ? "hint" : "interactive HUD");
    // The clock stands still in this test, so no hint times out by itself. The HUD is taken down
    // by hand and the button deleted, so that neither is in the way of the next round.
    hud->setRemoveOnHide(true);
    hud->hideOverlay(false);
    delete button;
  }
}

TEST_F(HintTest, ExtraOffsetMovesHintFromPlainPosition) {
  root->showHint(QStringLiteral("参照"));
  // The plain position is measured first and the others are compared with it, so this test checks
  // only the shift: -216 moves the hint up, 35.5 moves it down.
  const double plain = centreBelowWindowCentre(OverlayHud::topHudIn(window.get()));
  for (float extra : {0.0f, -216.0f, 35.5f}) {
    root->showHint(QStringLiteral("参照"), extra);
    // Earlier hints are still showing because no time has passed, so the newest one has to be
    // picked out as the top HUD.
    OverlayHud *hud = OverlayHud::topHudIn(window.get());
    EXPECT_NEAR(centreBelowWindowCentre(hud), plain + extra, 1e-4) << extra;
    // On a screen of 375 by 667 the scaled 200 is 234.375, so an extra of -216 leaves an offset of
    // 18.375.
    EXPECT_FLOAT_EQ(hud->verticalOffset(), static_cast<float>(ui::Screen::scaled(200)) + extra);
  }
}

// 200 points below the middle on a 320-point screen, scaled with the width
// up to 375 and grown above it no further than the window's height allows:
// in a wide, short window the hint stays in it.
TEST_F(HintTest, HintOffsetScalesWithScreenWidth) {
  struct Case {
    double width, height;
    double below;
  };
  // At 375 wide, 200 * 375 / 320 = 234.375. A width of 414 would give 258.75, which a height of
  // 900 allows but 667 holds at 234.375. At 1200 by 900 the height sets the limit, about 316.2.
  for (const Case c : {Case{320, 480, 200.0}, Case{375, 667, 234.375}, Case{414, 667, 234.375},
                       Case{414, 900, 258.75}, Case{1200, 900, 234.375 * 900 / 667}}) {
    // Screen and window are resized together: the expected offset follows from the screen size,
    // while the box is measured against the window's own middle.
    ui::Screen::setSize(QSizeF(c.width, c.height));
    window->resize(qRound(c.width), qRound(c.height));
    root->showHint(QStringLiteral("宽度"));
    OverlayHud *hud = OverlayHud::topHudIn(window.get());
    EXPECT_FLOAT_EQ(hud->verticalOffset(), static_cast<float>(c.below)) << c.width << "x" << c.height;
    EXPECT_NEAR(centreBelowWindowCentre(hud), c.below, 1e-4) << c.width << "x" << c.height;
    EXPECT_LT(hud->bezelRect().bottom(), c.height) << c.width << "x" << c.height;
  }
}

TEST_F(HintTest, ControllerHudStaysUntilHideAndIsReplacedByNext) {
  QWidget *view = root->view();
  EXPECT_EQ(root->HUD(), nullptr);
  root->showHudInView(view, QStringLiteral("加载中..."));
  OverlayHud *first = root->HUD();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parentWidget(), view);
  EXPECT_EQ(first->mode(), OverlayHud::Mode::Indeterminate);
  EXPECT_EQ(first->caption(), QStringLiteral("加载中..."));
  // Sixty seconds is far beyond the two seconds after which a text hint goes away.
  clock->advance(60);  // no time-out of its own
  EXPECT_TRUE(first->isVisible());
  root->hideHud();
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(root->HUD(), first);  // kept after hiding
  root->showHudInView(view, QStringLiteral("再来"));
  EXPECT_NE(root->HUD(), first);
  root->showHudInView(nullptr, QStringLiteral("无处"));  // nowhere to show: keeps the last one
  EXPECT_EQ(root->HUD()->caption(), QStringLiteral("再来"));
}
