#pragma once
// The colour behind a navigation bar, as pages set it: a clear bar on pages
// that draw their own top, the app's green elsewhere.
#include <QColor>

#include "NavigationBar.h"

class NavBarTint {
 public:
  static void setBarColor(ui::NavigationBar *bar, const QColor &color) {
    if (bar) bar->setBarTintColor(color);
  }
  static QColor barColor(const ui::NavigationBar *bar) { return bar ? bar->barTintColor() : QColor(); }

 private:
  NavBarTint() = delete;
};
