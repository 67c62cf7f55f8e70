/*
 * Runs the base class's loading first, then clears the extended-layout edges.
 */
#include "BaseViewController.h"

BaseViewController::BaseViewController(QObject *parent) : ui::ViewController(parent) {}

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
}
