#include "NoticesViewController.h"


NoticesViewController::NoticesViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void NoticesViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子公告"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}
