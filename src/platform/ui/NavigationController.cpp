/*
 * Keeps a stack of controllers and shows the last one's view together with one shared bar. Pushes,
 * pops and whole-list changes each work out the next list and hand it to replaceStack, which
 * adopts newcomers, stores the list, switches the shown child, releases those dropped and then
 * emits stackChanged. showTop does nothing until the container's view is loaded, so didCreateView
 * runs it again to catch up.
 */
#include "NavigationController.h"

#include "Log.h"
#include "NavigationItem.h"

namespace ui {

NavigationController::NavigationController(QObject *parent) : ViewController(parent) {
  bar_ = new NavigationBar;
  connect(bar_, &NavigationBar::backTapped, this, [this] { popViewController(true); });
}

NavigationController::NavigationController(ViewController *root, QObject *parent) : NavigationController(parent) {
  if (root) replaceStack({root}, false);
}

// The bar is created without a parent, so it is deleted here only while it still has none; after
// that its parent widget owns it.
NavigationController::~NavigationController() {
  if (bar_ && !bar_->parent()) delete bar_.data();
}

QList<ViewController *> NavigationController::viewControllers() const { return liveControllers(stack_); }

ViewController *NavigationController::topViewController() const {
  const auto list = viewControllers();
  return list.isEmpty() ? nullptr : list.last();
}

ViewController *NavigationController::visibleViewController() const {
  ViewController *top = topViewController();
  return (top && top->presentedViewController()) ? top->presentedViewController() : top;
}

NavigationBar *NavigationController::navigationBar() { return bar_; }

void NavigationController::setViewControllers(const QList<ViewController *> &vcs, bool animated) {
  replaceStack(acceptableChildren(vcs), animated);
}

void NavigationController::pushViewController(ViewController *vc, bool animated) {
  if (!vc || vc == this || viewControllers().contains(vc) || vc->parentViewController() ||
      vc->presentingViewController()) {
    Log::line(QStringLiteral("push ignored: the controller is missing or already shown elsewhere"));
    return;
  }
  auto next = viewControllers();
  next.append(vc);
  replaceStack(next, animated);
}

ViewController *NavigationController::popViewController(bool animated) {
  auto next = viewControllers();
  if (next.size() < 2) return nullptr;
  ViewController *popped = next.takeLast();
  replaceStack(next, animated);
  return popped;
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated) {
  auto all = viewControllers();
  if (all.size() < 2) return {};
  return popToViewController(all.first(), animated);
}

// With A, B, C, D on the stack, popping to B finds index 1, keeps A and B and returns C and D. A
// controller not on the stack, or already on top, gives an empty list and changes nothing.
QList<ViewController *> NavigationController::popToViewController(ViewController *vc, bool animated) {
  auto all = viewControllers();
  const int at = all.indexOf(vc);
  if (at < 0) return {};
  const auto popped = all.mid(at + 1);
  if (!popped.isEmpty()) replaceStack(all.mid(0, at + 1), animated);
  return popped;
}

void NavigationController::replaceStack(const QList<ViewController *> &next, bool animated) {
  const auto old = viewControllers();
  ViewController *oldTop = old.isEmpty() ? nullptr : old.last();
  ViewController *newTop = next.isEmpty() ? nullptr : next.last();
  for (ViewController *vc : next) {
    if (old.contains(vc)) continue;
    adoptChild(vc);
    connect(vc->navigationItem(), &NavigationItem::changed, this, &NavigationController::refreshBar,
            Qt::UniqueConnection);
  }
  // Stored before the switch, because showTop reads the new top from stack_.
  stack_.clear();
  for (ViewController *vc : next) stack_.append(vc);

  if (oldTop != newTop) {
    if (newTop && isViewLoaded()) newTop->loadViewIfNeeded();
    switchShownChild(oldTop, newTop, animated, [this] { showTop(); });
  } else {
    // The top is the same but the one below may differ: going from A, B to C, B changes the back
    // button's text.
    refreshBar();
  }
  for (ViewController *vc : old)
    if (!next.contains(vc)) release(vc);
  emit stackChanged();
}

void NavigationController::release(ViewController *vc) {
  // Without this, a dropped controller's item would go on refreshing the bar.
  disconnect(vc->navigationItem(), nullptr, this, nullptr);
  releaseChild(vc);
}

void NavigationController::loadView() {
  loadContainerView(bar_);
  bar_->setVisible(!barHidden_);
}

void NavigationController::showTop() {
  if (!isViewLoaded()) return;
  ViewController *top = topViewController();
  for (ViewController *vc : viewControllers())
    if (vc != top && vc->isViewLoaded()) vc->view()->hide();
  if (top) {
    QWidget *v = top->view();
    v->setParent(view());
    v->show();
  }
  // Reparenting puts the top's view above its siblings, and it may start at y 0, so the bar is
  // raised over it.
  bar_->raise();
  layoutChildren();
  refreshBar();
}

void NavigationController::didCreateView() {
  showTop();
}

QList<ViewController *> NavigationController::visibleChildren() const { return listOf(topViewController()); }

void NavigationController::layoutChildren() {
  if (!isViewLoaded()) return;
  const QRect r = view()->rect();
  bar_->setGeometry(0, 0, r.width(), kBarHeight);
  if (ViewController *top = topViewController(); top && top->isViewLoaded()) {
    // A view that extends under the bar, or has no bar showing, gets the full height; otherwise it
    // starts below the bar and loses that much height.
    const bool underBar = barHidden_ || (top->edgesForExtendedLayout() & EdgeTop);
    const int y = underBar ? 0 : kBarHeight;
    top->view()->setGeometry(0, y, r.width(), r.height() - y);
  }
}

void NavigationController::refreshBar() {
  const auto list = viewControllers();
  if (list.isEmpty()) {
    bar_->showItems(nullptr, nullptr, false);
    return;
  }
  // The back text comes from the item just under the top; a lone root has none and no back button.
  NavigationItem *below = list.size() > 1 ? list[list.size() - 2]->navigationItem() : nullptr;
  bar_->showItems(list.last()->navigationItem(), below, list.size() > 1);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  // Showing a bar without a parent would open it as a window of its own; loadView applies the flag
  // later instead.
  if (bar_->parent()) bar_->setVisible(!hidden);
  layoutChildren();
  emit stackChanged();
}

}  // namespace ui
