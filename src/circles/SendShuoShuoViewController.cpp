#include "SendShuoShuoViewController.h"


SendShuoShuoViewController::SendShuoShuoViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void SendShuoShuoViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(type_ == 1 ? QStringLiteral("发布公告") : QStringLiteral("发布帖子"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}
