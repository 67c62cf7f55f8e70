/*
 * Shows two picture buttons on a light grey page and brings the tab bar back on leaving.
 * viewDidLoad() makes the buttons without pictures; viewDidLayoutSubviews() then gives them their
 * frames, and placeButton() makes each picture at the size of its frame.
 */
#include "WXMenuController.h"

#include <QPalette>

#include "ImageNamed.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabBarController.h"

WXMenuController::WXMenuController(QObject *parent) : BaseRootViewController(parent) {}

void WXMenuController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.9, 0.9, 0.9));
  view()->setPalette(pal);
  view()->setAutoFillBackground(true);
  setTitle(QStringLiteral("实名动态"));

  PYButton_ = pictureButton(QStringLiteral("pengyou"));
  XYButton_ = pictureButton(QStringLiteral("xinyong_"));
}

// Both buttons span the page's width, each 150 points high at 320 (scaled
// with the width), one under the other.
void WXMenuController::viewDidLayoutSubviews() {
  const int width = view()->width();
  const int height = int(150 * ui::Screen::scaledFor(width));
  const int top = int(kButtonsTop);
  // At a width of 320 the frames start at 64 and at 64 + 150 + 20 = 234. The pointers are null
  // until viewDidLoad() has made the buttons.
  if (PYButton_) placeButton(PYButton_, QRect(0, top, width, height));
  if (XYButton_) placeButton(XYButton_, QRect(0, top + height + int(kButtonGap), width, height));
}

void WXMenuController::placeButton(QPushButton *button, const QRect &frame) {
  // A layout pass that changes nothing stops here, so the picture is not made again.
  if (button->geometry() == frame) return;
  button->setGeometry(frame);
  button->setIconSize(frame.size());
  button->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(button->objectName(), frame.size()))));
}

QPushButton *WXMenuController::pictureButton(const QString &image) {
  auto *button = new QPushButton(view());
  // The object name carries the picture's name to placeButton(), so it must not be changed to
  // anything else.
  button->setObjectName(image);
  // The picture fills the whole button, as a background would.
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
  connect(button, &QPushButton::clicked, this, [this, button]() { buttonPressed(button); });
  button->show();
  return button;
}

void WXMenuController::buttonPressed(QAbstractButton *) {}

void WXMenuController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  // The page it goes back to shows the tab bar again.
  setHidesBottomBarWhenPushed(false);
  // There is no tab bar to restore when the page is not inside a tab bar controller.
  if (ui::TabBarController *tabs = tabBarController()) {
    tabs->refreshTabBar();
    tabs->tabBar()->setHidden(false);
  }
}
