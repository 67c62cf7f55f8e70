#include "MyCreditLifeViewController.h"

MyCreditLifeViewController::MyCreditLifeViewController(QObject *parent) : BaseRootViewController(parent) {}

void MyCreditLifeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信用生活"));
}
