#include "MyCollectViewController.h"

MyCollectViewController::MyCollectViewController(QObject *parent) : BaseRootViewController(parent) {}

void MyCollectViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
