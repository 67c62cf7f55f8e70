#pragma once
// The status-post publishing form. Only its title and the settings its
// openers give it live here until the form arrives.
#include "BaseRootViewController.h"

class AddStateViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  static AddStateViewController *initWithisAll(bool isAll);
  void viewDidLoad() override;

  // 1 a friends' post, anything else a circle-friends' post.
  int publishType() const { return publishType_; }
  void setPublishType(int type);
  bool isAll() const { return isAll_; }
  void setIsAll(bool isAll) { isAll_ = isAll; }

 private:
  explicit AddStateViewController(QObject *parent = nullptr);
  int publishType_ = 0;
  bool isAll_ = false;
};
