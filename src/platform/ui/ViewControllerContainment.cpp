// What the container controllers share: taking children in, letting them go,
// and handing appearance from one shown child to the next.
#include "Screen.h"
#include "ViewController.h"

namespace ui {

QList<ViewController *> ViewController::liveControllers(const QList<QPointer<ViewController>> &list) {
  QList<ViewController *> out;
  for (const auto &vc : list)
    if (vc) out.append(vc);
  return out;
}

QList<ViewController *> ViewController::listOf(ViewController *vc) {
  return vc ? QList<ViewController *>{vc} : QList<ViewController *>{};
}

// Keeps the order given. With a already in this container and b held by another, the list a, null,
// a, b gives just a.
QList<ViewController *> ViewController::acceptableChildren(const QList<ViewController *> &vcs) const {
  QList<ViewController *> out;
  for (ViewController *vc : vcs) {
    // A controller appears once in a container and belongs to one container.
    if (!vc || out.contains(vc)) continue;
    if (vc->parentViewController() && vc->parentViewController() != this) continue;
    out.append(vc);
  }
  return out;
}

void ViewController::adoptChild(ViewController *child) {
  addChildViewController(child);
  // A child that already has a QObject parent keeps it, so releaseChild() deletes it only if that
  // parent is this container.
  if (!child->parent()) child->setParent(this);
}

void ViewController::releaseChild(ViewController *child) {
  removeChildViewController(child);
  // Checked first, so that letting a child go does not build a view it never showed.
  if (child->isViewLoaded()) {
    child->view()->hide();
    child->view()->setParent(nullptr);
  }
  if (child->parent() == this) {
    child->setParent(nullptr);
    // Deferred, so the child stays valid for callers still using it, such as the did calls in
    // switchShownChild().
    child->deleteLater();
  }
}

void ViewController::switchShownChild(ViewController *from, ViewController *to, bool animated,
                                      const std::function<void()> &change) {
  // Decided before change runs, so the begin and end calls match. Off screen, or with from equal
  // to to, change still runs but without callbacks; a null from or to skips that side.
  const bool onScreen = isAppearing() && from != to;
  if (onScreen && from) from->beginAppearanceTransition(false, animated);
  if (onScreen && to) to->beginAppearanceTransition(true, animated);
  change();
  if (onScreen && from) from->endAppearanceTransition();
  if (onScreen && to) to->endAppearanceTransition();
}

void ViewController::loadContainerView(QWidget *bar) {
  auto *container = new QWidget;
  container->resize(Screen::size().toSize());
  // The bar becomes a child widget of the container and is deleted with it.
  bar->setParent(container);
  setView(container);
}

}  // namespace ui
