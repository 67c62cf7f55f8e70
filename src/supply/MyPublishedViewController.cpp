#include "MyPublishedViewController.h"

MyPublishedViewController::MyPublishedViewController(QObject *parent) : BaseRootViewController(parent) {}

void MyPublishedViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
}
