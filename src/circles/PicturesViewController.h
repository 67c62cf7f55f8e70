#pragma once
// The pictures of a circle's posts: so far the page with its title and the
// circle.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

class PicturesViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit PicturesViewController(QObject *parent = nullptr);
  QString circleId() const { return circleId_; }
  void setCircleId(const QString &circleId) { circleId_ = circleId; }

  void viewDidLoad() override;
 private:
  QString circleId_;
};
