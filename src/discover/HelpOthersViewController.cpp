/*
 * Sets a title and a back button on load; on leaving it clears its own flag for hiding the bottom
 * bar first and refreshes the tab bar after that, so that the refresh works from the cleared flag.
 */
#include "HelpOthersViewController.h"

#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "TabBarController.h"

HelpOthersViewController::HelpOthersViewController(QObject *parent) : BaseRootViewController(parent) {}

void HelpOthersViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(""), ui::BarButtonItem::Style::Bordered));
  setTitle(QStringLiteral("守望相助"));
}

void HelpOthersViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  // The page it goes back to shows the tab bar again.
  setHidesBottomBarWhenPushed(false);
  if (ui::TabBarController *tabs = tabBarController()) tabs->refreshTabBar();
}
