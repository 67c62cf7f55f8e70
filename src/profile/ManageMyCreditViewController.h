#pragma once
// "信用管理": the way to the member's own credit data.
#include <QPointer>

#include "BaseRootViewController.h"

class QAbstractButton;

class ManageMyCreditViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit ManageMyCreditViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Opens the member's own credit data ("CUID" of the stored record).
  void buttonPressed();
  QAbstractButton *creditButton() const { return creditButton_; }

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QPointer<QAbstractButton> creditButton_;
};
