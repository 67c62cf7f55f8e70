// The shared status HUD: mask or pass-through.
#include "StatusHud.h"
#include "UiFixture.h"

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
    clickWindowAt(button->geometry().center());
    EXPECT_EQ(clicks, c.clicks) << c.how;
    ui::StatusHud::hideStatus();
    clickWindowAt(button->geometry().center());
    EXPECT_EQ(clicks, c.clicks + 1) << c.how << " after hiding";
  }
}

TEST_F(StatusHudTest, StateIsKeptWithoutWindowAndTextFollowsLastShow) {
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
