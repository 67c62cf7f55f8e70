#include "MyInformationViewController.h"

MyInformationViewController::MyInformationViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("个人"));
}
