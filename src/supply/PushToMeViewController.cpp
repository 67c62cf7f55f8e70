#include "PushToMeViewController.h"

PushToMeViewController::PushToMeViewController(QObject *parent) : BaseRootViewController(parent) {}

void PushToMeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
