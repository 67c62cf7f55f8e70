#pragma once
// Plain base controller whose view does not extend under any bar.
#include "ViewController.h"

class BaseViewController : public ui::ViewController {
  Q_OBJECT
 public:
  explicit BaseViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
