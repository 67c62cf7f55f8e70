#pragma once
// The page of one circle post with its comments, as chat opens it from a
// circle post link: the circle, the post and whether the member manages the
// circle (managers may pin the post). The post's content and comments come
// with the circles screens.
#include <QString>

#include "BaseRootViewController.h"

class CircleShuoShuoDetailAndPLViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit CircleShuoShuoDetailAndPLViewController(QObject *parent = nullptr);

  QString circleId() const { return circleId_; }
  void setCircleId(const QString &id) { circleId_ = id; }
  QString shuoShuoId() const { return shuoShuoId_; }
  void setShuoShuoId(const QString &id) { shuoShuoId_ = id; }
  bool isManager() const { return isManager_; }
  void setIsManager(bool manager) { isManager_ = manager; }

  void viewDidLoad() override;

 private:
  QString circleId_;
  QString shuoShuoId_;
  bool isManager_ = false;
};
