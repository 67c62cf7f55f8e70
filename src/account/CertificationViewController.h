#pragma once
// A page kept for a module still in development: it says so each time it
// is about to show.
#include "BaseRootViewController.h"

class CertificationViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit CertificationViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
};
