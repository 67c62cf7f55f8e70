// The shared status HUD: mask or pass-through.
#include "StatusHud.h"
#include "UiFixture.h"

// The HUD is reached through static calls and belongs to no single test, so a status still showing
// would carry over into the next one. It is hidden while the fixture's window is still there.
class StatusHudTest : public UiFixture {
 protected:
  void TearDown() override {
    ui::StatusHud::hideStatus();
    UiFixture::TearDown();
  }
};

TEST_F(StatusHudTest, PassThroughLetsClicksReachButtonsMaskSwallowsThem) {
  auto *button = new QPushButton(QStringLiteral("提交"), root->view());
  button->setGeometry(window->width() / 2 - 60, window->height() / 2 - 20, 120, 40);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  struct Case {
    const char *how;
    std::function<void()> show;
    // Clicks that must reach the button while the HUD is up: 1 when it lets them through, 0 when
    // it masks.
    int clicks;
    bool masked;
  };
  const Case cases[] = {
      {"busy text", [] { ui::StatusHud::showBusyText(QStringLiteral("稍等...")); }, 1, false},
      {"user enabled", [] { ui::StatusHud::showBusyTextPassThrough(QStringLiteral("正在核对信息"), true); }, 1, false},
      {"masked", [] { ui::StatusHud::showBusyTextPassThrough(QStringLiteral("正在核对信息"), false); }, 0, true},
  };
  for (const Case &c : cases) {
    clicks = 0;
    c.show();
    EXPECT_TRUE(ui::StatusHud::isVisible()) << c.how;
    EXPECT_EQ(ui::StatusHud::isMasked(), c.masked) << c.how;
    // Clicks at a place in the window instead of calling button->click(), so that whatever lies
    // over the button there gets the click first.
    clickWindowAt(button->geometry().center());
    EXPECT_EQ(clicks, c.clicks) << c.how;
    ui::StatusHud::hideStatus();
    clickWindowAt(button->geometry().center());
    // The second click comes with the HUD gone and must always land, giving 1 + 1 = 2 for the
    // pass-through cases and 0 + 1 = 1 for the masked one.
    EXPECT_EQ(clicks, c.clicks + 1) << c.how << " after hiding";
  }
}

TEST_F(StatusHudTest, StateIsKeptWithoutWindowAndTextFollowsLastShow) {
  // Destroys the window, so visibility and text have to be kept apart from any widget in it. A
  // later show replaces the text, and hiding empties it.
  window.reset();  // no key window at all
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载中..."));
  ui::StatusHud::showBusyText(QStringLiteral("地图加载中..."));
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("地图加载中..."));
  ui::StatusHud::hideStatus();
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_TRUE(ui::StatusHud::statusText().isEmpty());
  const QColor half = QColor::fromRgbF(0.5, 0.5, 0.5, 0.5);
  ui::StatusHud::setBackgroundColor(half);
  EXPECT_EQ(ui::StatusHud::backgroundColor(), half);
}

// The HUD covers its window at the window's size of now: a mask shown at
// 375x667 swallows a tap past that size once the window has grown, and
// covers no more than the window once it has shrunk.
TEST_F(StatusHudTest, TheHudFollowsItsWindowsSize) {
  auto *corner = new QPushButton(QStringLiteral("发送"), root->view());
  corner->show();
  int clicks = 0;
  QObject::connect(corner, &QPushButton::clicked, [&] { ++clicks; });
  ui::StatusHud::showBusyTextPassThrough(QStringLiteral("加载中…"), false);
  for (const QSize size : {QSize(690, 950), QSize(320, 480)}) {
    window->resize(size);
    QCoreApplication::processEvents();
    // Keeps the button 10 points off the right and bottom edges. At 690x950 it starts at (610,
    // 910), well outside the 375x667 the mask was first shown at.
    corner->setGeometry(size.width() - 80, size.height() - 40, 70, 30);
    // Probes 5 points in from the corner, which is past the button's edges, so the button itself
    // cannot be the widget found.
    QWidget *hud = window->childAt(QPoint(size.width() - 5, size.height() - 5));
    ASSERT_NE(hud, nullptr) << size.width();
    EXPECT_EQ(hud->geometry(), window->rect()) << size.width();
    clickWindowAt(corner->geometry().center());
    // The count is not reset between the sizes, so it must stay 0 through both rounds.
    EXPECT_EQ(clicks, 0) << "the mask at " << size.width() << "x" << size.height();
  }
}
