/*
 * Makes the feed controller with its type and member id stored, and picks the title from the type
 * once the view has loaded.
 */
#include "WXViewController.h"

WXViewController::WXViewController(QObject *parent) : BaseRootViewController(parent) {}

WXViewController *WXViewController::initWithWXControllerType(int type, const QString &cruid) {
  auto *vc = new WXViewController;
  vc->type_ = type;
  vc->cruid_ = cruid;
  return vc;
}

void WXViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(type_ == kCircleFriendsFeed ? QStringLiteral("圈友动态") : QStringLiteral("好友动态"));
}
