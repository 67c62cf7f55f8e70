#include "PicturesViewController.h"


PicturesViewController::PicturesViewController(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void PicturesViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子相册"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}
