/*
 * Keeps an ordered list of child controllers and shows the last live one across the whole view,
 * hiding the others. A new list, a freshly made view and a layout pass all end in showLast, which
 * may therefore run repeatedly.
 */
#include "SplitViewController.h"

namespace ui {

QList<ViewController *> SplitViewController::viewControllers() const { return liveControllers(vcs_); }

void SplitViewController::setViewControllers(const QList<ViewController *> &vcs) {
  // A controller that leaves takes its view out of ours, owned or not.
  for (ViewController *vc : viewControllers())
    if (!vcs.contains(vc)) releaseChild(vc);
  vcs_.clear();
  for (ViewController *vc : vcs) {
    // Null and repeated controllers are skipped, so [a, null, a] adopts and keeps a once.
    if (!vc || viewControllers().contains(vc)) continue;
    adoptChild(vc);
    vcs_.append(vc);
  }
  showLast();
}

QList<ViewController *> SplitViewController::visibleChildren() const {
  const auto list = viewControllers();
  return listOf(list.isEmpty() ? nullptr : list.last());
}

void SplitViewController::didCreateView() { showLast(); }

void SplitViewController::showLast() {
  if (!isViewLoaded()) return;
  const auto list = viewControllers();
  for (ViewController *vc : list) {
    if (vc == list.last()) {
      vc->view()->setParent(view());
      vc->view()->setGeometry(view()->rect());
      vc->view()->show();
    } else if (vc->isViewLoaded()) {
      vc->view()->hide();
    }
  }
}

}  // namespace ui
