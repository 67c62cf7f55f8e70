#include "PublishSupplyAndDemandViewController.h"

PublishSupplyAndDemandViewController::PublishSupplyAndDemandViewController(QObject *parent) : BaseRootViewController(parent) {}

PublishSupplyAndDemandViewController *PublishSupplyAndDemandViewController::initWithData(const QVariantList &categories) {
  auto *vc = new PublishSupplyAndDemandViewController;
  vc->data_ = categories;
  return vc;
}

void PublishSupplyAndDemandViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
