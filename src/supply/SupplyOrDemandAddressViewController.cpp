#include "SupplyOrDemandAddressViewController.h"

SupplyOrDemandAddressViewController::SupplyOrDemandAddressViewController(QObject *parent) : BaseRootViewController(parent) {}

void SupplyOrDemandAddressViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
