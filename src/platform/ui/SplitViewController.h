#pragma once
// Master and detail controllers; the last one is the one shown.
#include <QList>
#include <QPointer>

#include "ViewController.h"

namespace ui {

class SplitViewController : public ViewController {
  Q_OBJECT
 public:
  explicit SplitViewController(QObject *parent = nullptr) : ViewController(parent) {}
  QList<ViewController *> viewControllers() const;
  // Controllers without a parent become owned.
  void setViewControllers(const QList<ViewController *> &vcs);

 protected:
  QList<ViewController *> visibleChildren() const override;
  void didCreateView() override;
  void viewDidLayoutSubviews() override { showLast(); }

 private:
  void showLast();
  QList<QPointer<ViewController>> vcs_;
};

}  // namespace ui
