#include "CreateCircleViewController.h"


CreateCircleViewController::CreateCircleViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void CreateCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(isChangeOrCreate_ ? QStringLiteral("修改信息") : QStringLiteral("创建圈子"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}
