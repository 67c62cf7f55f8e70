#pragma once
// The member's chat groups "群聊天室". First form: the page with its title;
// the list and its actions come with its own work.
#include "BaseRootViewController.h"

class MYGroupViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MYGroupViewController(QObject *parent = nullptr);
};
