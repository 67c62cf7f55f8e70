#pragma once
// The member's circles. Only its title lives here until the circle pages arrive.
#include "BaseRootViewController.h"

class ManageCircleViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit ManageCircleViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
