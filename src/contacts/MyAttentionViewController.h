#pragma once
// Root of the followers tab.
#include "BaseRootViewController.h"

class MyAttentionViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyAttentionViewController(QObject *parent = nullptr);
};
