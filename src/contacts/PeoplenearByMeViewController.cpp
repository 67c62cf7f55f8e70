#include "PeoplenearByMeViewController.h"

PeoplenearByMeViewController::PeoplenearByMeViewController(QObject *parent) : BaseRootViewController(parent) {}

void PeoplenearByMeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("附近的人"));
}
