#pragma once
// "信用生活": a title page. Only its title lives here; the page's content
// arrives with its own work.
#include "BaseRootViewController.h"

class MyCreditLifeViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyCreditLifeViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
