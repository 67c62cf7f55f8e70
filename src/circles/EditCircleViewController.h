#pragma once
// A circle's information and settings: so far the page with its title, the
// circle's id and the group id of its chat.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

class EditCircleViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit EditCircleViewController(QObject *parent = nullptr);
  static EditCircleViewController *initWithCircleID(const QString &circleId);
  QString circleID() const { return circleID_; }
  QString groupId() const { return groupId_; }
  void setGroupId(const QString &groupId) { groupId_ = groupId; }

  void viewDidLoad() override;
 private:
  QString circleID_;
  QString groupId_;
};
