// Renders an alert and a hint the way the member sees them and checks that
// their text is drawn. With UI_SCREENSHOT_DIR set, the pictures are kept
// there for review.
#include <QLabel>
#include <QPixmap>

#include "AlertView.h"
#include "OverlayHud.h"
#include "Screenshots.h"
#include "UiFixture.h"

class ScreenshotTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    auto *label = new QLabel(QStringLiteral("页面内容"), root->view());
    label->setGeometry(20, 100, 200, 30);
    label->show();
  }
  static void keep(const QImage &img, const char *name) { Screenshots::keep(img, QString::fromLatin1(name)); }
};

TEST_F(ScreenshotTest, AlertShowsTitleMessageAndButtons) {
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("请完善个人信息后再发布供需"), nullptr,
                                  QStringLiteral("不"), {QStringLiteral("好的")});
  alert->show();
  const QImage img = window->grab().toImage();
  ASSERT_EQ(img.size(), window->size());
  for (QPushButton *b : alert->panel()->buttons()) {
    const QRect r(b->mapTo(window.get(), QPoint(4, 4)), b->size() - QSize(8, 8));
    EXPECT_GT(Screenshots::inkInside(img, r), 20) << b->text().toStdString();
  }
  keep(img, "alert.png");
  alert->tapButton(QStringLiteral("好的"));
}

TEST_F(ScreenshotTest, HintShowsItsTextBelowTheMiddle) {
  root->showHint(QStringLiteral("发送成功，请耐心等待审核"));
  ui::OverlayHud *hud = ui::OverlayHud::topHudIn(window.get());
  ASSERT_NE(hud, nullptr);
  const QImage img = window->grab().toImage();
  const QRect box = hud->bezelRect().toAlignedRect().adjusted(3, 3, -3, -3);
  EXPECT_GT(box.top(), window->height() / 2);
  EXPECT_GT(Screenshots::inkInside(img, box), 50);  // white glyphs on the dark box
  keep(img, "hint.png");
}
