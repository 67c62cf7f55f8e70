// The app's shared alerts and ready-made HUDs, as the member sees them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "AlertPanel.h"
#include "AlertView.h"
#include "Clock.h"
#include "EMAlertView.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "Screen.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "Window.h"
#include "WindowFixture.h"

// Calls the shared alert and HUD helpers, then inspects the live objects they put up: titles,
// buttons, styles, parent widgets and lifetimes. Alerts are found through the list of visible
// alerts or the root controller's presented controller, HUDs through the widget that holds them.
// Most tests run a table of cases, and each case has to close what it opened, because the next one
// expects to find a single alert. Timed HUDs are checked by advancing the fixture's clock.
class AlertsHintsTest : public WindowFixture {
 protected:
  AlertsHintsTest() : WindowFixture(500.0) {}
  void TearDown() override {
    // A failed assertion can leave an alert up. It is closed here with index -1, which is no
    // button, so that the next test does not count it.
    for (auto *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    WindowFixture::TearDown();
    // The welcome test writes this record to the shared preferences, which outlive the fixture.
    Preferences::standard().removeObject(QStringLiteral("userInfo"));
  }
  // Gives null for no alert and also for two or more, so a non-null check catches a duplicate as
  // well as a missing alert.
  static ui::AlertView *onlyAlert() {
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.size() == 1 ? alerts.first() : nullptr;
  }
  static QStringList buttonTitles(ui::AlertView *a) {
    QStringList out;
    for (int i = 0; i < a->numberOfButtons(); ++i) out << a->buttonTitleAtIndex(i);
    return out;
  }
};

// The one-argument form supplies the title 温馨提示. An empty message still brings up an alert.
TEST_F(AlertsHintsTest, OneButtonAlertsHaveTheirTitlesAndOk) {
  struct Case {
    const char *name;
    std::function<void()> show;
    QString title, message;
  };
  const Case cases[] = {
      {"message", [] { UIAlertViewShow::showAlertWithMessage(QStringLiteral("网络异常")); }, QStringLiteral("温馨提示"),
       QStringLiteral("网络异常")},
      {"message and title",
       [] { UIAlertViewShow::showAlertWithMessage(QStringLiteral("内容"), QStringLiteral("标题")); },
       QStringLiteral("标题"), QStringLiteral("内容")},
      {"empty message", [] { UIAlertViewShow::showAlertWithMessage(QString()); }, QStringLiteral("温馨提示"), QString()},
  };
  for (const Case &c : cases) {
    c.show();
    ui::AlertView *a = onlyAlert();
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->title(), c.title) << c.name;
    EXPECT_EQ(a->message(), c.message) << c.name;
    EXPECT_EQ(buttonTitles(a), QStringList{QStringLiteral("好的")}) << c.name;
    EXPECT_EQ(a->delegate(), nullptr) << c.name;
    // The tap is part of the loop's order: an alert left open would make onlyAlert() return null
    // for the next case.
    EXPECT_TRUE(a->tapButton(QStringLiteral("好的")));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << c.name;
  }
}

// A name stored as the number 42 is shown as the text "42".
TEST_F(AlertsHintsTest, WelcomeTitleIsStoredNameWithNoneForAMissingOne) {
  struct Case {
    QVariant record;
    QString title;
  };
  // A missing or null name titles nothing, never "(null)" or "<null>".
  const Case cases[] = {
      {QVariant(), QString()},
      {QVariantMap{{"cruID", "12345678"}}, QString()},
      {QVariantMap{{"sName", QStringLiteral("张三")}}, QStringLiteral("张三")},
      {QVariantMap{{"sName", Value::null()}}, QString()},
      {QVariantMap{{"sName", 42}}, QStringLiteral("42")},
  };
  for (const Case &c : cases) {
    // The record has to be stored before the call, since the title is built from it when the alert
    // is shown.
    Preferences::standard().setObject(QStringLiteral("userInfo"), c.record);
    UIAlertViewShow::showWelcome();
    ui::AlertView *a = onlyAlert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title(), c.title);
    EXPECT_EQ(a->message(), QStringLiteral("欢迎回来"));
    a->tapButton(QStringLiteral("好的"));
  }
}

// Each button of each form is tapped once on a fresh alert, 1 + 2 + 3 = 6 rounds. With two or
// three blocks the second button has the Cancel style; with one block the single button has it.
TEST_F(AlertsHintsTest, BlockAlertsHaveExactButtonsAndRunTheTappedBlockAfterClosing) {
  using Style = ui::AlertAction::Style;
  struct Case {
    int blocks;
    QString title;
    QStringList buttons;
    QList<Style> styles;
  };
  const Case cases[] = {
      {1, QStringLiteral("温馨提示"), {QStringLiteral("好的")}, {Style::Cancel}},
      {2, QStringLiteral("温馨提示"), {QStringLiteral("好的"), QStringLiteral("不")}, {Style::Default, Style::Cancel}},
      {3,
       QStringLiteral("请求"),
       {QStringLiteral("允许"), QStringLiteral("拒绝"), QStringLiteral("忽略")},
       {Style::Default, Style::Cancel, Style::Default}},
  };
  for (const Case &c : cases) {
    for (int tap = 0; tap < c.blocks; ++tap) {
      QStringList ran;
      auto block = [&](int i) {
        // The label gains "/open" if the alert is still presented while the block runs, so a bare
        // label later proves that the alert closed first. i is copied because it is a parameter of
        // the outer lambda and is gone once that returns; ran and c outlive the alert.
        return [&ran, &c, i, this] { ran << c.buttons[i] + (root->presentedViewController() ? "/open" : ""); };
      };
      if (c.blocks == 1) UIAlertControllerShow::showWithMessage(QStringLiteral("消息"), root, block(0));
      if (c.blocks == 2) UIAlertControllerShow::showWithMessage(QStringLiteral("消息"), root, block(0), block(1));
      // The form with three blocks brings its own title, 请求.
      if (c.blocks == 3)
        UIAlertControllerShow::showWithMessage(QStringLiteral("消息"), root, block(0), block(1), block(2));
      auto *alert = qobject_cast<ui::AlertController *>(root->presentedViewController());
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->title(), c.title);
      EXPECT_EQ(alert->message(), QStringLiteral("消息"));
      QStringList titles;
      QList<Style> styles;
      for (const auto &a : alert->actions()) {
        titles << a.title();
        styles << a.style();
      }
      EXPECT_EQ(titles, c.buttons);
      EXPECT_EQ(styles, c.styles);
      EXPECT_TRUE(alert->tapButton(c.buttons[tap]));
      EXPECT_EQ(ran, QStringList{c.buttons[tap]}) << "only the tapped block, after the alert closed";
      // Nothing may stay presented, as the next round reads the same root controller.
      EXPECT_EQ(root->presentedViewController(), nullptr);
    }
  }
}

// An empty block still gets its button, and tapping it must not fall through to the other block,
// which would set yes.
TEST_F(AlertsHintsTest, MissingBlocksOrTargetOnlyClose) {
  bool yes = false;
  UIAlertControllerShow::showWithMessage(QStringLiteral("确定吗"), root, [&] { yes = true; }, nullptr);
  auto *alert = qobject_cast<ui::AlertController *>(root->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->tapButton(QStringLiteral("不")));
  EXPECT_FALSE(yes);
  EXPECT_EQ(root->presentedViewController(), nullptr);

  // With no controller to present on, no alert appears at all.
  UIAlertControllerShow::showWithMessage(QStringLiteral("无目标"), nullptr, [&] { yes = true; });
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
}

// The cancel title takes index 0 and the further titles follow, so 确定 reports 1.
TEST_F(AlertsHintsTest, EMAlertViewIndicesFollowCancelThenFurtherTitles) {
  QList<int> got;
  ui::AlertView *seenAlert = nullptr;
  EMAlertView *alert = EMAlertView::showAlertWithTitle(
      QStringLiteral("提示"), QStringLiteral("清空聊天记录？"),
      [&](int i, ui::AlertView *a) {
        got << i;
        seenAlert = a;
      },
      QStringLiteral("取消"), {QStringLiteral("确定")});
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(buttonTitles(alert), (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(onlyAlert(), alert);
  alert->tapButton(QStringLiteral("确定"));
  EXPECT_EQ(got, QList<int>{1});
  // Compares addresses alone, to show that the block was handed the same alert the call returned.
  EXPECT_EQ(seenAlert, alert);

  struct Case {
    QString cancel;
    QStringList others;
    QStringList buttons;  // empty: nothing shown
    int cancelIndex;
  };
  // Without a cancel title the cancel index is -1 and the further titles start at index 0. When no
  // title remains, the call returns null and shows nothing.
  const Case cases[] = {
      {QString(), {}, {}, -1},
      {QString(), {QString(), QStringLiteral("后面")}, {}, -1},  // the list ends at its first empty entry
      {QString(), {QStringLiteral("一"), QStringLiteral("二")}, {QStringLiteral("一"), QStringLiteral("二")}, -1},
      {QStringLiteral("取消"), {}, {QStringLiteral("取消")}, 0},
  };
  for (const Case &c : cases) {
    EMAlertView *a = EMAlertView::showAlertWithTitle(QStringLiteral("t"), QStringLiteral("m"), nullptr, c.cancel, c.others);
    if (c.buttons.isEmpty()) {
      EXPECT_EQ(a, nullptr);
      EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
      continue;
    }
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(buttonTitles(a), c.buttons);
    EXPECT_EQ(a->cancelButtonIndex(), c.cancelIndex);
    a->tapButton(c.buttons.first());  // no block: only closes
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  }
}

// A null view means the key window. This HUD has no time limit: 120 seconds on the clock leave it
// up.
TEST_F(AlertsHintsTest, ShowMessagDefaultsToKeyWindowAndDismissRemovesIt) {
  ui::OverlayHud *hud = OverlayHudAdd::showMessag(QStringLiteral("正在上传..."), nullptr);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->parentWidget(), window.get());
  EXPECT_TRUE(hud->isVisible());
  EXPECT_TRUE(hud->dimmed());
  EXPECT_TRUE(hud->removeOnHide());
  EXPECT_EQ(hud->mode(), ui::OverlayHud::Mode::Indeterminate);
  EXPECT_EQ(hud->caption(), QStringLiteral("正在上传..."));
  clock->advance(120);  // stays until taken down
  EXPECT_TRUE(hud->isVisible());
  ui::OverlayHud::dismiss();
  EXPECT_TRUE(ui::OverlayHud::hudsIn(window.get()).isEmpty());

  OverlayHudAdd::showWithMessage(QStringLiteral("正在核对信息，请耐心等待..."));
  // Lives on the stack as a child of the window, so it is destroyed at the end of the test, before
  // the fixture's window.
  QWidget other(window.get());
  OverlayHudAdd::showWithMessage(QStringLiteral("视图上"), &other);
  // The count covers HUDs placed on the widget itself, so the one on its child other is not
  // included.
  EXPECT_EQ(ui::OverlayHud::hudsIn(window.get()).size(), 1);
  EXPECT_EQ(ui::OverlayHud::hudsIn(&other).size(), 1);
  ui::OverlayHud::dismiss();
  EXPECT_TRUE(ui::OverlayHud::hudsIn(window.get()).isEmpty());
  EXPECT_EQ(ui::OverlayHud::hudsIn(&other).size(), 1);  // only the key window's
}

// Both kinds are still up at 0.69 s and gone at 0.71 s.
TEST_F(AlertsHintsTest, IconHudsShowBundleIconAndGoAfterPointSevenSeconds) {
  struct Case {
    const char *name;
    std::function<ui::OverlayHud *()> show;
  };
  const Case cases[] = {
      {"error", [] { return OverlayHudAdd::showError(QStringLiteral("失败"), nullptr); }},
      {"success", [] { return OverlayHudAdd::showSuccess(QStringLiteral("成功"), nullptr); }},
  };
  for (const Case &c : cases) {
    ui::OverlayHud *hud = c.show();
    ASSERT_NE(hud, nullptr) << c.name;
    EXPECT_EQ(hud->mode(), ui::OverlayHud::Mode::CustomView) << c.name;
    auto *icon = qobject_cast<QLabel *>(hud->iconView());
    ASSERT_NE(icon, nullptr) << c.name;
    // A null pixmap would mean that the icon could not be loaded.
    EXPECT_FALSE(icon->pixmap().isNull()) << c.name;
    clock->advance(0.69);
    EXPECT_EQ(ui::OverlayHud::hudsIn(window.get()).size(), 1) << c.name;
    clock->advance(0.02);
    EXPECT_TRUE(ui::OverlayHud::hudsIn(window.get()).isEmpty()) << c.name;
  }
  // Has to come last, since the cases above need the window.
  window.reset();  // no window at all: nothing to show on
  EXPECT_EQ(OverlayHudAdd::showMessag(QStringLiteral("无窗口"), nullptr), nullptr);
}

// The lookup goes from the window's root to the controller it presents, and from there to the top
// of that navigation stack. It finds modalTop, not the controller the modal stack started with.
TEST_F(AlertsHintsTest, CurrentControllerIsTopOfModalNavigation) {
  auto *tabRoot = new ui::NavigationController(new ui::ViewController);
  window->setRootViewController(tabRoot);
  auto *modalTop = new ui::ViewController;
  auto *modal = new ui::NavigationController(new ui::ViewController);
  modal->pushViewController(modalTop, false);
  tabRoot->presentViewController(modal, true);
  EXPECT_EQ(ui::ViewController::currentViewController(), modalTop);
  // A hint from there still lands on the app window.
  modalTop->showHint(QStringLiteral("已发送"));
  EXPECT_EQ(ui::OverlayHud::hudsIn(window.get()).size(), 1);
}
