#include "SupplyDetailViewController.h"

SupplyDetailViewController::SupplyDetailViewController(QObject *parent) : BaseRootViewController(parent) {}

void SupplyDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
