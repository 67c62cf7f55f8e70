#include "LettersViewController.h"

#include "NavigationController.h"
#include "PencilFriendViewController.h"

LettersViewController::LettersViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("书信往来"));
  // The tab bar stays hidden while the letters are open.
  setHidesBottomBarWhenPushed(true);
}

void LettersViewController::setHasNew(bool hasNew) { hasNew_ = hasNew; }

void LettersViewController::gogogo() {
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(new PencilFriendViewController, true);
}
