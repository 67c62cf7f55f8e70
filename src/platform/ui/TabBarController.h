#pragma once
// Controllers side by side behind a tab bar; one is selected and shown.
#include <QList>
#include <QPointer>

#include "TabBar.h"
#include "ViewController.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  // Asked when the member taps a tab (also the selected one).
  virtual bool shouldSelectViewController(TabBarController *tab, ViewController *vc) { return true; }
  virtual void didSelectViewController(TabBarController *tab, ViewController *vc) {}
};

class TabBarController : public ViewController {
  Q_OBJECT
 public:
  explicit TabBarController(QObject *parent = nullptr);
  ~TabBarController() override;

  QList<ViewController *> viewControllers() const;
  // Controllers without a parent become owned.
  void setViewControllers(const QList<ViewController *> &vcs, bool animated = false);
  // -1 when there are no controllers.
  int selectedIndex() const { return selected_; }
  // Selects without asking the delegate; out of range is ignored.
  void setSelectedIndex(int index);
  ViewController *selectedViewController() const;
  void setSelectedViewController(ViewController *vc);

  TabBar *tabBar() { return bar_; }
  bool isTabBarHidden() const;
  TabBarControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(TabBarControllerDelegate *delegate) { delegate_ = delegate; }

  // What a tap on tab index does: asks the delegate, then selects.
  void tapTab(int index);
  void refreshTabBar();

 protected:
  void loadView() override;
  void didCreateView() override;
  QList<ViewController *> visibleChildren() const override;
  void viewDidLayoutSubviews() override { layoutChildren(); }
  void layoutChildren();

 private:
  QList<QPointer<ViewController>> vcs_;
  int selected_ = -1;
  QPointer<TabBar> bar_;
  TabBarControllerDelegate *delegate_ = nullptr;
};

}  // namespace ui
