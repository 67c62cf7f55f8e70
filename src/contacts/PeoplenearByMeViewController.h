#pragma once
// Members near the device. Only its title lives here until the page arrives.
#include "BaseRootViewController.h"

class PeoplenearByMeViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit PeoplenearByMeViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
