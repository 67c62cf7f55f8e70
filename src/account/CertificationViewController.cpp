/*
 * Sets the title once on load and raises the notice on each appearance; its callback is empty, so
 * this page does nothing further after it.
 */
#include "CertificationViewController.h"

#include "UIAlertControllerShow.h"

CertificationViewController::CertificationViewController(QObject *parent) : BaseRootViewController(parent) {}

void CertificationViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("认证通"));
}

void CertificationViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  UIAlertControllerShow::showWithMessage(QStringLiteral("“认证通”模块正在研发中..."), this, [] {});
}
