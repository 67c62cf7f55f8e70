#pragma once
// The pen-pal page ("笔友").
#include "BaseRootViewController.h"

class PencilFriendViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit PencilFriendViewController(QObject *parent = nullptr);
};
