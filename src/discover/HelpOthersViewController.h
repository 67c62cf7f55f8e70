#pragma once
// "守望相助": an empty page that gives the tab bar back when it goes.
#include "BaseRootViewController.h"

class HelpOthersViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit HelpOthersViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
};
