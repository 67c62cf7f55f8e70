#include "EditCircleViewController.h"


EditCircleViewController::EditCircleViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void EditCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子资料"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}

EditCircleViewController *EditCircleViewController::initWithCircleID(const QString &circleId) {
  auto *page = new EditCircleViewController;
  page->circleID_ = circleId;
  return page;
}
