#pragma once
// A screen no other screen opens; it shows only its title.
#include "BaseRootViewController.h"

class LettersDraftViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit LettersDraftViewController(QObject *parent = nullptr) : BaseRootViewController(parent) {}
  void viewDidLoad() override;
};
