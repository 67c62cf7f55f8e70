#include "BusinessCardViewController.h"

BusinessCardViewController::BusinessCardViewController(QObject *parent) : BaseRootViewController(parent) {}

BusinessCardViewController *BusinessCardViewController::initWithCruID(const QString &cruID) {
  auto *vc = new BusinessCardViewController;
  vc->cruID_ = cruID;
  return vc;
}

void BusinessCardViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("商务名片"));
}
