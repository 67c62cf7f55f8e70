#pragma once
// The member's favourite posts. First form: an empty page; the list comes
// with the favourites.

#include "BaseRootViewController.h"

class MyCollectViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyCollectViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
};
