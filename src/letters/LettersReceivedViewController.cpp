/*
 * Titles the page once the base class's own loading is done.
 */
#include "LettersReceivedViewController.h"

void LettersReceivedViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("收信箱"));
}
