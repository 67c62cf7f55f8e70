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
  window.activateWindow();

  QObject owner;
  QStringList seen;
  QRectF shownEnd;
  for (const char *name : {"UIKeyboardDidShowNotification", "UIKeyboardDidHideNotification"}) {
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
  EXPECT_DOUBLE_EQ(shownEnd.height(), ui::Keyboard::kHeight);
  EXPECT_DOUBLE_EQ(shownEnd.bottom(), ui::Screen::height());

  readOnly->setFocus();  // read-only text takes no keyboard
  ASSERT_TRUE(TestSupport::waitUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.last(), "UIKeyboardDidHideNotification");
  button->setFocus();
  TestSupport::waitUntil([] { return false; }, 20);
  EXPECT_EQ(seen.size(), 2) << "no second hide while already hidden";
  EXPECT_FALSE(ui::Keyboard::isVisible());
}
