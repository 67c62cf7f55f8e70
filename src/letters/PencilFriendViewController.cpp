#include "PencilFriendViewController.h"

PencilFriendViewController::PencilFriendViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("笔友"));
  setHidesBottomBarWhenPushed(true);
}
