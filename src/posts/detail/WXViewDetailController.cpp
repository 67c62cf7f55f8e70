#include "WXViewDetailController.h"

WXViewDetailController::WXViewDetailController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

WXViewDetailController *WXViewDetailController::initWithID(const QString &postId, int type, bool pl) {
  auto *page = new WXViewDetailController;
  page->postId_ = postId;
  page->type_ = type;
  page->pl_ = pl;
  return page;
}

void WXViewDetailController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("动态详情"));
}
