#pragma once
// Publishing a circle post (type 0) or notice (type 1): so far the page with
// its title and the circle it publishes to.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"
#include <QVariantMap>

class SendShuoShuoViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit SendShuoShuoViewController(QObject *parent = nullptr);
  QVariantMap circle() const { return circle_; }
  void setCircle(const QVariantMap &circle) { circle_ = circle; }
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QString groupId() const { return groupId_; }
  void setGroupId(const QString &groupId) { groupId_ = groupId; }

  void viewDidLoad() override;
 private:
  QVariantMap circle_;
  int type_ = 0;
  QString groupId_;
};
