/*
 * Sets the page's title after the base class has loaded it.
 */
#include "LettersDraftViewController.h"

void LettersDraftViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("草稿箱"));
}
