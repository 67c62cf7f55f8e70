#include "ManageMyCreditViewController.h"

ManageMyCreditViewController::ManageMyCreditViewController(QObject *parent) : BaseRootViewController(parent) {}

void ManageMyCreditViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信用管理"));
}
