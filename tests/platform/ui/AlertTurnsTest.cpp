// Window alerts, presented alerts and hints on one line: what comes while an
// alert is up waits and shows as it closes, in order; every alert stands on
// the app window, above popups, whatever a popup did with the key window, and
// takes its taps and keys.
#include <QLineEdit>

#include "AlertController.h"
#include "AlertPanel.h"
#include "AlertView.h"
#include "OverlayHud.h"
#include "PopupWindow.h"
#include "TestSupport.h"
#include "UiFixture.h"

namespace {
ui::AlertController *presentedSaying(const QString &text, std::function<void()> handler = {}) {
  auto *a = new ui::AlertController(QStringLiteral("温馨提示"), text);
  a->addAction(ui::AlertAction(QStringLiteral("好的"), ui::AlertAction::Style::Cancel, std::move(handler)));
  return a;
}
ui::AlertView *windowAlertSaying(const QString &text) {
  return new ui::AlertView(QStringLiteral("温馨提示"), text, nullptr, QStringLiteral("好的"));
}
}  // namespace

class AlertTurnsTest : public UiFixture {
 protected:
  void TearDown() override {
    for (auto *a : ui::AlertView::waitingAlerts() + ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    UiFixture::TearDown();
  }
  // What the member sees, by kind: alerts on the window and hints shown.
  QStringList onScreen() const {
    QStringList out;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) out << "window:" + a->message();
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << "presented:" + a->message();
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << "hint:" + h->caption();
    return out;
  }
  // The one alert up closed by its 好的, as the member taps it.
  void tapOk() {
    if (!ui::AlertView::visibleAlerts().isEmpty())
      ASSERT_TRUE(ui::AlertView::visibleAlerts().first()->tapButton(QStringLiteral("好的")));
    else ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的")));
  }
};

TEST_F(AlertTurnsTest, EveryKindWaitsWhileAnAlertIsUpAndShowsInTheOrderItCame) {
  QStringList told;
  windowAlertSaying(QStringLiteral("删除失败"))->show();
  ASSERT_TRUE(root->presentViewController(presentedSaying(QStringLiteral("请求超时"), [&] {
    // What the closing button shows comes before what waited.
    root->showHint(QStringLiteral("从按钮来"));
  }), true, [&] { told << "请求超时"; }));
  root->showHint(QStringLiteral("删除成功"));
  windowAlertSaying(QStringLiteral("第三"))->show();
  root->showHint(QStringLiteral("第四"));
  EXPECT_EQ(onScreen(), QStringList{"window:删除失败"});
  EXPECT_EQ(ui::AlertView::waitingAlerts().size(), 1);
  EXPECT_TRUE(told.isEmpty()) << "nothing that waits counts as shown";

  tapOk();
  EXPECT_EQ(onScreen(), QStringList{"presented:请求超时"});
  EXPECT_EQ(told, QStringList{"请求超时"});
  tapOk();
  // The hints let go together; the alert behind them waits for their time.
  EXPECT_EQ(onScreen(), (QStringList{"hint:从按钮来", "hint:删除成功"}));
  clock->advance(1.9);
  EXPECT_EQ(onScreen(), (QStringList{"hint:从按钮来", "hint:删除成功"}));
  clock->advance(0.2);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return onScreen() == QStringList{"window:第三"}; }))
      << onScreen().join("|").toStdString();
  tapOk();
  EXPECT_EQ(onScreen(), QStringList{"hint:第四"});
  EXPECT_TRUE(ui::AlertView::waitingAlerts().isEmpty());

  // The line empty, nothing waits: hints never wait for each other, and an
  // alert shows over them.
  root->showHint(QStringLiteral("第五"));
  EXPECT_EQ(onScreen(), (QStringList{"hint:第四", "hint:第五"}));
  windowAlertSaying(QStringLiteral("第六"))->show();
  EXPECT_EQ(onScreen(), (QStringList{"window:第六", "hint:第四", "hint:第五"}));
}

TEST_F(AlertTurnsTest, AWaitingAlertDismissedOrLeftWithItsWindowNeverShows) {
  windowAlertSaying(QStringLiteral("一"))->show();
  QPointer<ui::AlertView> dismissed = windowAlertSaying(QStringLiteral("撤回"));
  dismissed->show();
  dismissed->dismissWithClickedButtonIndex(0, false);
  flushDeletes();
  EXPECT_TRUE(dismissed.isNull()) << "released as a closed alert is";
  QPointer<ui::AlertView> left = windowAlertSaying(QStringLiteral("留下"));
  left->show();
  root->showHint(QStringLiteral("留下的提示"));
  EXPECT_EQ(ui::AlertView::waitingAlerts(), QList<ui::AlertView *>{left.data()});

  // The window goes: what waited for it goes too, and a new window starts free.
  makeWindow();
  flushDeletes();
  EXPECT_TRUE(left.isNull());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ui::AlertView::visibleAlerts().isEmpty(); }));
  root->showHint(QStringLiteral("新窗口"));
  EXPECT_EQ(onScreen(), QStringList{"hint:新窗口"});
}

// A popup, which takes the key window while it shows, is no place for an
// alert: it shows on the app window, stays when the popup hides (as a callout
// does for its report, giving the key back), stands above the popup shown
// again, and a click on 好的 through the window closes it.
TEST_F(AlertTurnsTest, AnAlertStandsOnTheAppWindowAbovePopupsAndTakesTheClick) {
  auto *popup = new ui::PopupWindow(window->rect());
  popup->showPopup();
  ASSERT_TRUE(popup->isKeyWindow());
  auto *alert = windowAlertSaying(QStringLiteral("删除失败"));
  alert->show();
  ASSERT_NE(alert->panel(), nullptr);
  EXPECT_EQ(alert->panel()->parentWidget(), window.get());
  popup->hide();
  EXPECT_TRUE(window->isKeyWindow()) << "a hidden popup gives the key back";
  EXPECT_TRUE(alert->panel()->isVisible());
  popup->showPopup();
  QPushButton *ok = alert->panel()->buttons().first();
  const QPoint at = ok->mapTo(window.get(), ok->rect().center());
  ASSERT_EQ(window->childAt(at), ok);
  clickWindowAt(at);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  popup->closePopup();
  delete popup;
}

// Keys reach the alert wherever the focus was, and the focus goes back.
TEST_F(AlertTurnsTest, EscapeAndReturnTapTheAlertsButtonsAndTheFocusComesBack) {
  auto *field = new QLineEdit(root->view());
  field->show();
  field->setFocus();
  const struct {
    const char *name;
    QString cancel;
    QStringList others;
    Qt::Key key;
    int tapped;  // -1: nothing, the alert stays
  } cases[] = {
      {"lone button, Return", "好的", {}, Qt::Key_Return, 0},
      {"lone button, Escape", "好的", {}, Qt::Key_Escape, 0},
      {"lone button, Enter", "好的", {}, Qt::Key_Enter, 0},
      {"two, Return takes the other", "不", {"好的"}, Qt::Key_Return, 1},
      {"two, Escape takes the cancel", "不", {"好的"}, Qt::Key_Escape, 0},
      {"three, Return chooses none", "取消", {"发送", "保存"}, Qt::Key_Return, -1},
      {"a letter, nothing", "好的", {}, Qt::Key_A, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("内容"), nullptr, c.cancel, c.others);
    QList<int> tapped;
    alert->setClickedHandler([&](int i) { tapped << i; });
    alert->show();
    EXPECT_NE(window->focusWidget(), field);
    QTest::keyClick(window->windowHandle(), c.key);
    EXPECT_EQ(tapped, c.tapped < 0 ? QList<int>{} : QList<int>{c.tapped});
    EXPECT_EQ(ui::AlertView::visibleAlerts().isEmpty(), c.tapped >= 0);
    EXPECT_TRUE(field->text().isEmpty()) << "the field beneath took no key";
    if (c.tapped < 0) alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(window->focusWidget(), field);
  }
}
