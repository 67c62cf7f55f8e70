#pragma once
// The friends' and circle friends' feed. Only its title and the arguments it
// was opened with live here until the feed pages arrive.
#include "BaseRootViewController.h"

class WXViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  static constexpr int kFriendsFeed = 0;
  static constexpr int kCircleFriendsFeed = 2;

  static WXViewController *initWithWXControllerType(int type, const QString &cruid);
  void viewDidLoad() override;

  int type() const { return type_; }
  QString cruid() const { return cruid_; }

 private:
  explicit WXViewController(QObject *parent = nullptr);
  int type_ = kFriendsFeed;
  QString cruid_;
};
