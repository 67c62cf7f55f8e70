#pragma once
// A circle's notices: so far the page with its title, the circle and the
// member's state there (1 creator and 2 manager may add and delete).
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

class NoticesViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit NoticesViewController(QObject *parent = nullptr);
  QString circleId() const { return circleId_; }
  void setCircleId(const QString &circleId) { circleId_ = circleId; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }

  void viewDidLoad() override;
 private:
  QString circleId_;
  int state_ = 0;
};
