#pragma once
// The page of one supply or demand post. First form: it keeps the post it
// was opened with; its content, comments and actions come with the detail.
#include <QVariantMap>

#include "BaseRootViewController.h"

class SupplyDetailViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit SupplyDetailViewController(QObject *parent = nullptr);
  void viewDidLoad() override;

  QVariantMap supplyDic() const { return supplyDic_; }
  void setSupplyDic(const QVariantMap &post) { supplyDic_ = post; }

 private:
  QVariantMap supplyDic_;
};
