#include "LettersShowDetailViewController.h"

LettersShowDetailViewController::LettersShowDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("信件详情"));
  setHidesBottomBarWhenPushed(true);
}

void LettersShowDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信件详情"));
}
