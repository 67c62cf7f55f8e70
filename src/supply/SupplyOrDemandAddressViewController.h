#pragma once
// The map of one post's position. First form: it keeps the post it was
// opened with; the one-pin map comes with the location page.
#include <QVariantMap>

#include "BaseRootViewController.h"

class SupplyOrDemandAddressViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit SupplyOrDemandAddressViewController(QObject *parent = nullptr);
  void viewDidLoad() override;

  QVariantMap dataSource() const { return dataSource_; }
  void setDataSource(const QVariantMap &post) { dataSource_ = post; }

 private:
  QVariantMap dataSource_;
};
