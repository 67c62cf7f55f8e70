#pragma once
// The member's own posts, supplies or demands. First form: it keeps which
// kind it lists; the list comes with the member's posts.

#include "BaseRootViewController.h"

class MyPublishedViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit MyPublishedViewController(QObject *parent = nullptr);
  void viewDidLoad() override;

  // 0: the member's supplies; 1: the member's demands.
  int myPublishType() const { return myPublishType_; }
  void setMyPublishType(int type) { myPublishType_ = type; }

 private:
  int myPublishType_ = 0;
};
