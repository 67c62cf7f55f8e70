#pragma once
// The posts pushed to the member. First form: an empty page; the list
// comes with the pushed posts.

#include "BaseRootViewController.h"

class PushToMeViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit PushToMeViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
