#include "CircleShuoShuoDetailAndPLViewController.h"

#include "TabBar.h"
#include "TabBarController.h"

CircleShuoShuoDetailAndPLViewController::CircleShuoShuoDetailAndPLViewController(QObject *parent)
    : BaseRootViewController(parent) {}

void CircleShuoShuoDetailAndPLViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}
