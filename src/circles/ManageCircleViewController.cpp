#include "ManageCircleViewController.h"

ManageCircleViewController::ManageCircleViewController(QObject *parent) : BaseRootViewController(parent) {}

void ManageCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("我的圈子"));
}
