#pragma once
// Root of the "me" tab: the member's own information.
#include "BaseRootViewController.h"

class MyInformationViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyInformationViewController(QObject *parent = nullptr);
};
