#include "FindResultViewController.h"


FindResultViewController::FindResultViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void FindResultViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("查找"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}
