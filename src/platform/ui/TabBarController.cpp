/*
 * Holds child controllers behind a tab bar and shows the selected one, either at full height or
 * ending above the bar. A tap asks the delegate first and then takes the same selection path as a
 * call from code. Changes of children, selection or a navigation stack lead to layoutChildren,
 * which hides the other pages, decides whether the bar shows and sizes the page.
 */
#include "TabBarController.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include "CollectionView.h"
#include "NavigationController.h"
#include "TabBarItem.h"
#include "TableView.h"

namespace ui {

TabBarController::TabBarController(QObject *parent) : ViewController(parent) {
  bar_ = new TabBar;
  connect(bar_, &TabBar::tapped, this, &TabBarController::tapTab);
}

TabBarController::~TabBarController() {
  // A bar that was never placed in a view has no parent to delete it.
  if (bar_ && !bar_->parent()) delete bar_.data();
}

QList<ViewController *> TabBarController::viewControllers() const { return liveControllers(vcs_); }

void TabBarController::setViewControllers(const QList<ViewController *> &vcs, bool) {
  ViewController *oldSel = selectedViewController();
  const auto old = viewControllers();
  const QList<ViewController *> next = acceptableChildren(vcs);
  for (ViewController *vc : next) {
    if (old.contains(vc)) continue;
    adoptChild(vc);
    if (auto *nav = qobject_cast<NavigationController *>(vc))
      connect(nav, &NavigationController::stackChanged, this, &TabBarController::layoutChildren);
  }
  vcs_.clear();
  for (ViewController *vc : next) vcs_.append(vc);
  int sel = next.indexOf(oldSel);
  // The selection follows its controller to the new index. If that controller is gone, the old
  // index is clamped: index 2 with two controllers left becomes 1, and an empty list gives -1.
  if (sel < 0) sel = next.isEmpty() ? -1 : qBound(0, selected_, int(next.size()) - 1);
  selected_ = sel;
  switchShownChild(oldSel, selectedViewController(), false, [&] {
    for (ViewController *vc : old) {
      if (next.contains(vc)) continue;
      // Cuts the stackChanged connection too, so a controller that left no longer triggers a
      // layout here.
      disconnect(vc, nullptr, this, nullptr);
      releaseChild(vc);
    }
    refreshTabBar();
    layoutChildren();
  });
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
  switchShownChild(selectedViewController(), vcs_[index], false, [&] {
    selected_ = index;
    bar_->setSelectedIndex(index);
    layoutChildren();
  });
}

void TabBarController::tapTab(int index) {
  if (index < 0 || index >= vcs_.size()) return;
  ViewController *vc = vcs_[index];
  // A tap on the selected tab also reaches the delegate, before and after; setSelectedIndex does
  // nothing for it in between.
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
  // One such controller anywhere in the stack hides the bar, so it stays hidden while further
  // pages are pushed over that one.
  for (ViewController *vc : nav->viewControllers())
    if (vc->hidesBottomBarWhenPushed()) return true;
  return false;
}

void TabBarController::loadView() {
  loadContainerView(bar_);
  bar_->show();
}

void TabBarController::didCreateView() {
  refreshTabBar();
  layoutChildren();
}

QList<ViewController *> TabBarController::visibleChildren() const { return listOf(selectedViewController()); }

void TabBarController::layoutChildren() {
  if (!isViewLoaded()) return;
  const QRect r = view()->rect();
  ViewController *sel = selectedViewController();
  for (ViewController *vc : viewControllers())
    if (vc != sel && vc->isViewLoaded()) vc->view()->hide();
  const bool hidden = isTabBarHidden();
  // isHidden reads the bar's own flag, so a bar whose window is not on screen yet does not count
  // as changed.
  const bool barChanged = bar_->isHidden() != hidden;
  bar_->setVisible(!hidden);
  bar_->setGeometry(0, r.height() - TabBar::kHeight, r.width(), TabBar::kHeight);
  if (sel) {
    ViewController *shown = sel;
    if (auto *nav = qobject_cast<NavigationController *>(sel); nav && nav->topViewController())
      shown = nav->topViewController();
    // The page on top of a navigation stack decides whether it reaches under the bar. In a view
    // 600 high the page gets 600, or 551 when it ends above the bar.
    const bool under = hidden || (shown->edgesForExtendedLayout() & EdgeBottom);
    QWidget *v = sel->view();
    v->setParent(view());
    v->setGeometry(0, 0, r.width(), under ? r.height() : r.height() - TabBar::kHeight);
    v->show();
  }
  // The bar must be above the page before lists measure again below, since TabBar::heightCovering
  // counts only bars stacked over the view.
  bar_->raise();
  // Lists under the bar end above it only while it shows: a page shown again
  // before the bar came back measures again now.
  if (barChanged)
    for (QAbstractScrollArea *list : view()->findChildren<QAbstractScrollArea *>()) {
      if (!qobject_cast<TableView *>(list) && !qobject_cast<CollectionView *>(list)) continue;
      // The size is unchanged; the event only makes the list run its resize handling, and
      // sendEvent does so before returning.
      QResizeEvent again(list->size(), list->size());
      QCoreApplication::sendEvent(list, &again);
    }
}

}  // namespace ui
