#pragma once
// A screen no other screen opens; it shows only its title.
#include "BaseRootViewController.h"

class LettersReceivedViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit LettersReceivedViewController(QObject *parent = nullptr) : BaseRootViewController(parent) {}
  void viewDidLoad() override;
};
