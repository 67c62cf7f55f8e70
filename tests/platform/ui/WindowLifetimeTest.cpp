// Windows going away: a pop-up destroyed together with the window it lies
// in must not hand the key back to that dying window.
#include "PopupWindow.h"
#include "UiFixture.h"

namespace {

using WindowLifetime = UiFixture;

TEST_F(WindowLifetime, APopupDyingWithItsWindowGivesNoKeyToTheDyingWindow) {
  auto *popup = new ui::PopupWindow(QRect(0, 0, 100, 80));
  popup->showPopup();
  ASSERT_EQ(popup->parentWidget(), window.get());
  ASSERT_TRUE(popup->isKeyWindow());
  // Children go in the order they came: the probe sees the key right after the pop-up went.
  auto *probe = new QObject(window.get());
  const ui::Window *dying = window.get();
  bool probed = false, keyOnDyingWindow = false;
  QObject::connect(probe, &QObject::destroyed, [&] {
    probed = true;
    keyOnDyingWindow = ui::Window::keyWindow() == dying;
  });
  window.reset();
  ASSERT_TRUE(probed);
  EXPECT_FALSE(keyOnDyingWindow) << "the key went back to a window being destroyed";
  EXPECT_EQ(ui::Window::keyWindow(), nullptr);
  EXPECT_FALSE(ui::Window::isLive(dying));
}

TEST_F(WindowLifetime, APopupClosedNormallyGivesTheKeyBack) {
  auto *popup = new ui::PopupWindow(QRect(0, 0, 100, 80));
  popup->showPopup();
  EXPECT_TRUE(popup->isKeyWindow());
  popup->closePopup();
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_TRUE(ui::Window::isLive(window.get()));
  delete popup;
  EXPECT_TRUE(window->isKeyWindow());
}

}  // namespace
