#include "WXMenuController.h"

#include <QPalette>

#include "FitScreen.h"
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

  const int width = int(ui::Screen::width());
  const int height = int(FitScreen::floatFromIphone5Float(150));
  const int top = int(kButtonsTop);
  PYButton_ = pictureButton(QStringLiteral("pengyou"), QRect(0, top, width, height));
  XYButton_ = pictureButton(QStringLiteral("xinyong_"), QRect(0, top + height + int(kButtonGap), width, height));
}

QPushButton *WXMenuController::pictureButton(const QString &image, const QRect &frame) {
  auto *button = new QPushButton(view());
  button->setGeometry(frame);
  // The picture fills the whole button, as a background would.
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
  button->setIconSize(frame.size());
  button->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(image, frame.size()))));
  connect(button, &QPushButton::clicked, this, [this, button]() { buttonPressed(button); });
  button->show();
  return button;
}

void WXMenuController::buttonPressed(QAbstractButton *) {}

void WXMenuController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  // The page it goes back to shows the tab bar again.
  setHidesBottomBarWhenPushed(false);
  if (ui::TabBarController *tabs = tabBarController()) {
    tabs->refreshTabBar();
    tabs->tabBar()->setHidden(false);
  }
}
