#pragma once
// "信用管理": the way to the member's own credit data. Only its title lives
// here; the page's content arrives with its own work.
#include "BaseRootViewController.h"

class ManageMyCreditViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit ManageMyCreditViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
