#pragma once
// The form for publishing a supply or demand post. First form: it keeps
// the category list it was opened with; the form comes with publishing.
#include <QVariantList>

#include "BaseRootViewController.h"

class PublishSupplyAndDemandViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit PublishSupplyAndDemandViewController(QObject *parent = nullptr);
  void viewDidLoad() override;

  // Made with the category list of "API/GetSupplyDemandDataType".
  static PublishSupplyAndDemandViewController *initWithData(const QVariantList &categories);
  QVariantList data() const { return data_; }

 private:
  QVariantList data_;
};
