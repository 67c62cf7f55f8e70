#include "AddStateViewController.h"

AddStateViewController::AddStateViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

AddStateViewController *AddStateViewController::initWithisAll(bool isAll) {
  auto *page = new AddStateViewController;
  page->isAll_ = isAll;
  return page;
}

void AddStateViewController::setPublishType(int type) {
  publishType_ = type;
  if (isViewLoaded()) setTitle(type == 1 ? QStringLiteral("发布好友动态") : QStringLiteral("发布圈友动态"));
}

void AddStateViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(publishType_ == 1 ? QStringLiteral("发布好友动态") : QStringLiteral("发布圈友动态"));
}
