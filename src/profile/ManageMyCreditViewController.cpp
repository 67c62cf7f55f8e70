#include "ManageMyCreditViewController.h"

#include <QPushButton>

#include "MyVelquorViewController.h"
#include "NavigationController.h"
#include "SessionStore.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

ManageMyCreditViewController::ManageMyCreditViewController(QObject *parent) : BaseRootViewController(parent) {
  // The page starts below the navigation bar: its button lay under the bar.
  setEdgesForExtendedLayout(EdgeNone);
}

void ManageMyCreditViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信用管理"));
  // The one control of the page: the row that opens the own credit data.
  auto *button = new QPushButton(QStringLiteral("我的Sundra信用"), view());
  button->setStyleSheet(QStringLiteral("QPushButton{background:#0cb032;color:white;border:none;border-radius:5px;"
                                       "font-size:16px;}QPushButton:pressed{background:#0a9429;}"));
  connect(button, &QPushButton::clicked, this, [this] { buttonPressed(); });
  creditButton_ = button;
}

void ManageMyCreditViewController::viewDidLayoutSubviews() {
  // Across the page's own width, 20 points in from each side.
  if (creditButton_) creditButton_->setGeometry(20, 30, view()->width() - 40, 44);
}

void ManageMyCreditViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void ManageMyCreditViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void ManageMyCreditViewController::buttonPressed() {
  if (!navigationController()) return;
  const QString cuid = Value::str(SessionStore::userInfoRecord().value(QStringLiteral("CUID")));
  navigationController()->pushViewController(MyVelquorViewController::initWithCUID(cuid), true);
}
