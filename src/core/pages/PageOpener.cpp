/*
 * Holds the parts of page opening that need no template, so PageOpener.h can do without the
 * controller headers.
 */
#include "PageOpener.h"

#include <QtGlobal>

#include "NavigationController.h"
#include "ViewController.h"

void pages::reportUnregistered(const char *kind) {
  qWarning("page opener: no page registered for %s", kind);
}

bool pages::pushMade(ui::ViewController *from, const char *kind,
                     const std::function<ui::ViewController *()> &makePage, bool animated) {
  // Checked before makePage() runs, so no page is made that could not be pushed and would be left
  // over.
  ui::NavigationController *nav = from ? from->navigationController() : nullptr;
  if (!nav) {
    qWarning("page opener: %s not opened, its opener is on no navigation stack", kind);
    return false;
  }
  ui::ViewController *page = makePage();
  if (!page) return false;  // make() has said why
  nav->pushViewController(page, animated);
  return true;
}
