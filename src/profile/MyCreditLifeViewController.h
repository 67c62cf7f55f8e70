/*
 * Declares a page that adds only a title and the return of the tab bar.
 */
#pragma once
// "信用生活": a title page.
#include "BaseRootViewController.h"

class MyCreditLifeViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyCreditLifeViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
};
