#pragma once
// Creating a circle, or changing one (change mode): so far the page with
// its title and the settings its openers give it.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

// Told when a circle was created, so the opener reloads its lists.
class CreateCircleViewControllerDelegate {
 public:
  virtual ~CreateCircleViewControllerDelegate() = default;
  virtual void didFinish() {}
};

class CreateCircleViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit CreateCircleViewController(QObject *parent = nullptr);
  // NO creates a circle ("创建圈子"), YES changes one ("修改信息").
  bool isChangeOrCreate() const { return isChangeOrCreate_; }
  void setIsChangeOrCreate(bool change) { isChangeOrCreate_ = change; }
  CreateCircleViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(CreateCircleViewControllerDelegate *delegate) { delegate_ = delegate; }

  void viewDidLoad() override;
 private:
  bool isChangeOrCreate_ = false;
  CreateCircleViewControllerDelegate *delegate_ = nullptr;
};
