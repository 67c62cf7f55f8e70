#pragma once
// A stack of controllers under a navigation bar. The top controller's view
// fills the content area; the bar shows its navigation item and, below the
// root, a back button that pops.
#include <QList>
#include <QPointer>

#include "NavigationBar.h"
#include "ViewController.h"

namespace ui {

class NavigationController : public ViewController {
  Q_OBJECT
 public:
  explicit NavigationController(QObject *parent = nullptr);
  // Starts the stack with root (owned when it has no parent).
  explicit NavigationController(ViewController *root, QObject *parent = nullptr);
  ~NavigationController() override;

  QList<ViewController *> viewControllers() const;
  // Controllers without a parent are owned by the stack; a controller that
  // leaves the stack is released at the next turn of the event loop.
  void setViewControllers(const QList<ViewController *> &vcs, bool animated = false);
  void pushViewController(ViewController *vc, bool animated);
  // Returns the popped controller (released later) or null at the root.
  ViewController *popViewController(bool animated);
  QList<ViewController *> popToRootViewController(bool animated);
  QList<ViewController *> popToViewController(ViewController *vc, bool animated);
  ViewController *topViewController() const;
  ViewController *visibleViewController() const;

  NavigationBar *navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // Height of the bar with the status bar strip above it.
  static constexpr int kBarHeight = 64;

 signals:
  // The stack or the bar visibility changed.
  void stackChanged();

 protected:
  void loadView() override;
  void didCreateView() override;
  QList<ViewController *> visibleChildren() const override;
  void viewDidLayoutSubviews() override { layoutChildren(); }
  void layoutChildren();

 private:
  void replaceStack(const QList<ViewController *> &next, bool animated);
  void showTop();
  void refreshBar();
  void release(ViewController *vc);

  QList<QPointer<ViewController>> stack_;
  QPointer<NavigationBar> bar_;
  bool barHidden_ = false;
};

}  // namespace ui
