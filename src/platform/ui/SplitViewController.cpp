#include "SplitViewController.h"

namespace ui {

QList<ViewController *> SplitViewController::viewControllers() const {
  QList<ViewController *> out;
  for (const auto &vc : vcs_)
    if (vc) out.append(vc);
  return out;
}

void SplitViewController::setViewControllers(const QList<ViewController *> &vcs) {
  for (ViewController *vc : viewControllers()) {
    if (vcs.contains(vc)) continue;
    removeChildViewController(vc);
    if (vc->parent() == this) {
      vc->setParent(nullptr);
      vc->deleteLater();
    }
  }
  vcs_.clear();
  for (ViewController *vc : vcs) {
    if (!vc || viewControllers().contains(vc)) continue;
    addChildViewController(vc);
    if (!vc->parent()) vc->setParent(this);
    vcs_.append(vc);
  }
  showLast();
}

QList<ViewController *> SplitViewController::visibleChildren() const {
  const auto list = viewControllers();
  return list.isEmpty() ? QList<ViewController *>{} : QList<ViewController *>{list.last()};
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
