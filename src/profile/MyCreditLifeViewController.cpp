/*
 * Gives the page its title and nothing else of its own, and makes the tab bar visible again as the
 * page leaves the screen.
 */
#include "MyCreditLifeViewController.h"

#include "TabBar.h"
#include "TabBarController.h"

MyCreditLifeViewController::MyCreditLifeViewController(QObject *parent) : BaseRootViewController(parent) {}

void MyCreditLifeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信用生活"));
}

void MyCreditLifeViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}
