#include "TabBarController.h"

#include <QEvent>

#include "NavigationController.h"
#include "Screen.h"
#include "TabBarItem.h"

namespace ui {

TabBarController::TabBarController(QObject *parent) : ViewController(parent) {
  bar_ = new TabBar;
  connect(bar_, &TabBar::tapped, this, &TabBarController::tapTab);
}

TabBarController::~TabBarController() {
  if (bar_ && !bar_->parent()) delete bar_.data();
}

QList<ViewController *> TabBarController::viewControllers() const {
  QList<ViewController *> out;
  for (const auto &vc : vcs_)
    if (vc) out.append(vc);
  return out;
}

void TabBarController::setViewControllers(const QList<ViewController *> &vcs, bool) {
  ViewController *oldSel = selectedViewController();
  const bool onScreen = isAppearing();
  const auto old = viewControllers();
  QList<ViewController *> next;
  for (ViewController *vc : vcs) {
    if (!vc || next.contains(vc)) continue;
    if (vc->parentViewController() && vc->parentViewController() != this) continue;
    next.append(vc);
  }
  for (ViewController *vc : next) {
    if (old.contains(vc)) continue;
    addChildViewController(vc);
    if (!vc->parent()) vc->setParent(this);
    if (auto *nav = qobject_cast<NavigationController *>(vc))
      connect(nav, &NavigationController::stackChanged, this, &TabBarController::layoutContent);
  }
  vcs_.clear();
  for (ViewController *vc : next) vcs_.append(vc);
  int sel = next.indexOf(oldSel);
  if (sel < 0) sel = next.isEmpty() ? -1 : qBound(0, selected_, int(next.size()) - 1);
  selected_ = sel;
  ViewController *newSel = selectedViewController();
  if (oldSel != newSel) {
    if (onScreen && oldSel) oldSel->beginAppearanceTransition(false, false);
    if (onScreen && newSel) newSel->beginAppearanceTransition(true, false);
  }
  for (ViewController *vc : old) {
    if (next.contains(vc)) continue;
    removeChildViewController(vc);
    disconnect(vc, nullptr, this, nullptr);
    if (vc->isViewLoaded()) {
      vc->view()->hide();
      vc->view()->setParent(nullptr);
    }
    if (vc->parent() == this) {
      vc->setParent(nullptr);
      vc->deleteLater();
    }
  }
  refreshTabBar();
  layoutContent();
  if (oldSel != newSel) {
    if (onScreen && oldSel) oldSel->endAppearanceTransition();
    if (onScreen && newSel) newSel->endAppearanceTransition();
  }
}

ViewController *TabBarController::selectedViewController() const {
  return (selected_ >= 0 && selected_ < vcs_.size()) ? vcs_[selected_].data() : nullptr;
}

void TabBarController::setSelectedViewController(ViewController *vc) {
  const int i = viewControllers().indexOf(vc);
  if (i >= 0) setSelectedIndex(i);
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= vcs_.size() || index == selected_) return;
  ViewController *oldSel = selectedViewController();
  ViewController *newSel = vcs_[index];
  const bool onScreen = isAppearing();
  if (onScreen && oldSel) oldSel->beginAppearanceTransition(false, false);
  if (onScreen && newSel) newSel->beginAppearanceTransition(true, false);
  selected_ = index;
  bar_->setSelectedIndex(index);
  layoutContent();
  if (onScreen && oldSel) oldSel->endAppearanceTransition();
  if (onScreen && newSel) newSel->endAppearanceTransition();
}

void TabBarController::tapTab(int index) {
  if (index < 0 || index >= vcs_.size()) return;
  ViewController *vc = vcs_[index];
  if (delegate_ && !delegate_->shouldSelectViewController(this, vc)) return;
  setSelectedIndex(index);
  if (delegate_) delegate_->didSelectViewController(this, vc);
}

void TabBarController::refreshTabBar() {
  QList<TabBarItem *> items;
  for (ViewController *vc : viewControllers()) items.append(vc->tabBarItem());
  bar_->setItems(items);
  bar_->setSelectedIndex(selected_);
}

bool TabBarController::isTabBarHidden() const {
  auto *nav = qobject_cast<NavigationController *>(selectedViewController());
  if (!nav) return false;
  for (ViewController *vc : nav->viewControllers())
    if (vc->hidesBottomBarWhenPushed()) return true;
  return false;
}

void TabBarController::loadView() {
  auto *container = new QWidget;
  container->resize(Screen::size().toSize());
  bar_->setParent(container);
  bar_->show();
  container->installEventFilter(this);
  setView(container);
}

void TabBarController::didCreateView() {
  refreshTabBar();
  layoutContent();
}

QList<ViewController *> TabBarController::visibleChildren() const {
  ViewController *sel = selectedViewController();
  return sel ? QList<ViewController *>{sel} : QList<ViewController *>{};
}

bool TabBarController::eventFilter(QObject *watched, QEvent *event) {
  if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) layoutContent();
  return ViewController::eventFilter(watched, event);
}

void TabBarController::layoutContent() {
  if (!isViewLoaded()) return;
  const QRect r = view()->rect();
  ViewController *sel = selectedViewController();
  for (ViewController *vc : viewControllers())
    if (vc != sel && vc->isViewLoaded()) vc->view()->hide();
  const bool hidden = isTabBarHidden();
  bar_->setVisible(!hidden);
  bar_->setGeometry(0, r.height() - TabBar::kHeight, r.width(), TabBar::kHeight);
  if (sel) {
    ViewController *shown = sel;
    if (auto *nav = qobject_cast<NavigationController *>(sel); nav && nav->topViewController())
      shown = nav->topViewController();
    const bool under = hidden || (shown->edgesForExtendedLayout() & EdgeBottom);
    QWidget *v = sel->view();
    v->setParent(view());
    v->setGeometry(0, 0, r.width(), under ? r.height() : r.height() - TabBar::kHeight);
    v->show();
  }
  bar_->raise();
}

}  // namespace ui
