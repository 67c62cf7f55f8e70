/*
 * Checks what is announced as focus moves between text inputs and other widgets: which
 * notifications come, in what order and with which frames, and how a widget set as an input's own
 * panel takes the keyboard's place. Each test shows and activates a window, moves the focus and
 * collects the notifications in a local list, whose length tells it when a focus change has been
 * answered. The keyboard is reached through static calls, so its state is shared between tests.
 * Two of them therefore put the focus on a button and wait for the keyboard to be hidden before
 * they start listening.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "TestSupport.h"
#include "Window.h"

TEST(KeyboardTest, TextFocusShowsAndLeavingTextHidesWithFrames) {
  ui::Window window;  // installs the keyboard
  auto *layout = new QVBoxLayout(&window);
  auto *field = new QLineEdit;
  auto *readOnly = new QLineEdit;
  readOnly->setReadOnly(true);
  auto *button = new QPushButton(QStringLiteral("确定"));
  button->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(field);
  layout->addWidget(readOnly);
  layout->addWidget(button);
  window.show();
  // Qt gives a widget the focus only in the active window. Without this, `setFocus` would merely
  // be remembered and no notification would come.
  window.activateWindow();

  QObject owner;
  QStringList seen;
  QRectF shownEnd;
  for (const char *name : {"UIKeyboardDidShowNotification", "UIKeyboardDidHideNotification"}) {
    // The handler runs while the test waits, and it writes to `seen` and `shownEnd` by reference.
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name), [&](const Notification &n) {
      seen << n.name;
      if (n.name == "UIKeyboardDidShowNotification")
        shownEnd = n.userInfo.value("UIKeyboardFrameEndUserInfoKey").toRectF();
    });
  }
  field->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen.last(), "UIKeyboardDidShowNotification");
  EXPECT_TRUE(ui::Keyboard::isVisible());
  // A desktop draws no keyboard: its frame is empty, at the bottom edge.
  EXPECT_DOUBLE_EQ(shownEnd.height(), 0);
  // With no height, the frame's top lies on the screen's bottom edge, so a view that makes room
  // for the keyboard has nothing to move for.
  EXPECT_DOUBLE_EQ(shownEnd.top(), ui::Screen::height());
  EXPECT_DOUBLE_EQ(shownEnd.width(), ui::Screen::width());

  readOnly->setFocus();  // read-only text takes no keyboard
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.last(), "UIKeyboardDidHideNotification");
  button->setFocus();
  // An unwanted second hide could come late, so the test lets some time pass before it counts
  // again.
  TestSupport::pauseThenCheckNothing(20);
  EXPECT_EQ(seen.size(), 2) << "no second hide while already hidden";
  EXPECT_FALSE(ui::Keyboard::isVisible());
}

TEST(KeyboardTest, FrameChangeComesFirstWithCurveAndDuration) {
  ui::Window window;
  auto *layout = new QVBoxLayout(&window);
  auto *field = new QLineEdit;
  auto *button = new QPushButton(QStringLiteral("确定"));
  button->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(field);
  layout->addWidget(button);
  window.show();
  window.activateWindow();
  button->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::Keyboard::isVisible(); })) << "no keyboard for the button";

  QObject owner;
  QStringList seen;
  QList<QVariantMap> changes;
  // Observes the two "will" events together with the frame change, to fix their order within one
  // list.
  for (const char *name : {ui::Keyboard::kWillChangeFrameNotification, "UIKeyboardWillShowNotification",
                           "UIKeyboardWillHideNotification"}) {
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name), [&](const Notification &n) {
      seen << n.name;
      if (n.name == QLatin1String(ui::Keyboard::kWillChangeFrameNotification)) changes << n.userInfo;
    });
  }
  field->setFocus();
  // One focus change brings two notifications, the frame change and then the show or hide, so the
  // list grows to 2 and then to 4.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 2; }));
  button->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(seen, QStringList({"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillShowNotification",
                               "UIKeyboardWillChangeFrameNotification", "UIKeyboardWillHideNotification"}));
  // Stops the test here if a change is absent, since the checks below index into the list.
  ASSERT_EQ(changes.size(), 2);
  const double h = ui::Screen::height();
  EXPECT_DOUBLE_EQ(changes[0].value("UIKeyboardFrameBeginUserInfoKey").toRectF().top(), h);
  // This and the zero height below agree with the empty frame of the first test when `kHeight` is
  // 0. Begin and end frames are then the same, yet the change is still announced with its curve
  // and duration.
  EXPECT_DOUBLE_EQ(changes[0].value("UIKeyboardFrameEndUserInfoKey").toRectF().top(), h - ui::Keyboard::kHeight);
  EXPECT_DOUBLE_EQ(changes[0].value("UIKeyboardFrameEndUserInfoKey").toRectF().height(), 0);
  EXPECT_DOUBLE_EQ(changes[1].value("UIKeyboardFrameEndUserInfoKey").toRectF().top(), h);
  for (const QVariantMap &info : changes) {
    EXPECT_EQ(info.value("UIKeyboardAnimationCurveUserInfoKey").toInt(), ui::Keyboard::kAnimationCurve);
    EXPECT_DOUBLE_EQ(info.value("UIKeyboardAnimationDurationUserInfoKey").toDouble(), 0.25);
  }
}

TEST(KeyboardTest, AnInputViewStandsInTheKeyboardsPlaceAtItsOwnHeight) {
  ui::Window window;
  auto *layout = new QVBoxLayout(&window);
  auto *withView = new QLineEdit;
  auto *plain = new QLineEdit;
  auto *button = new QPushButton(QStringLiteral("确定"));
  button->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(withView);
  layout->addWidget(plain);
  layout->addWidget(button);
  window.show();
  window.activateWindow();
  button->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::Keyboard::isVisible(); })) << "no keyboard for the button";

  QLabel panel(QStringLiteral("面板"));
  // Only the height of 260 counts. The width of 100 gives way to the full screen width once the
  // panel is shown.
  panel.resize(100, 260);
  ui::Keyboard::setInputView(withView, &panel);
  EXPECT_EQ(ui::Keyboard::inputView(withView), &panel);
  EXPECT_EQ(ui::Keyboard::inputView(plain), nullptr);

  QObject owner;
  QList<QPair<QString, QRectF>> seen;
  // Only the "will" events are observed, so each focus change below adds exactly one entry and the
  // expected sizes run from 1 to 5.
  for (const char *name : {"UIKeyboardWillShowNotification", "UIKeyboardWillHideNotification"})
    NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name), [&](const Notification &n) {
      seen.append({n.name, n.userInfo.value("UIKeyboardFrameEndUserInfoKey").toRectF()});
    });
  const double W = ui::Screen::width(), H = ui::Screen::height();

  withView->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0].first, "UIKeyboardWillShowNotification");
  // The panel stands on the bottom edge: on a screen 667 high its top is at 667 - 260 = 407.
  EXPECT_EQ(seen[0].second, QRectF(0, H - 260, W, 260));
  EXPECT_TRUE(panel.isVisible());
  // The panel had no parent before; showing it puts it inside the window of the input that has the
  // focus.
  EXPECT_EQ(panel.window(), &window);
  // Compares where the panel really lies with the announced frame, rounded to whole pixels as
  // widget geometry is.
  EXPECT_EQ(QRect(panel.mapTo(&window, QPoint(0, 0)), panel.size()), QRectF(0, H - 260, W, 260).toRect());

  // To an input with the system keyboard: shown again at its height.
  plain->setFocus();
  // Moving straight from one input to another adds one entry, with no hide in between; otherwise
  // the counts that follow would be off.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1].second, QRectF(0, H - ui::Keyboard::kHeight, W, ui::Keyboard::kHeight));
  EXPECT_FALSE(panel.isVisible());

  withView->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 3; }));
  EXPECT_TRUE(panel.isVisible());
  button->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(seen[3].first, "UIKeyboardWillHideNotification");
  // A hide reports a frame whose top is the screen's bottom edge, whether a panel or the system
  // keyboard was up.
  EXPECT_EQ(seen[3].second.top(), H);
  EXPECT_FALSE(panel.isVisible());

  // Back to the system keyboard.
  ui::Keyboard::setInputView(withView, nullptr);
  withView->setFocus();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 5; }));
  EXPECT_DOUBLE_EQ(seen[4].second.height(), ui::Keyboard::kHeight);
  EXPECT_FALSE(panel.isVisible());
  button->setFocus();
  EXPECT_TRUE(TestSupport::waitUntil([] { return !ui::Keyboard::isVisible(); })) << "the keyboard hidden for the button";
  // The panel is a local variable that has become a child of the window. Taking it out again
  // ensures that the window never deletes it.
  panel.setParent(nullptr);
}
