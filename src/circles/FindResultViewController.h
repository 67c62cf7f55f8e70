#pragma once
// Finding circles by name or number: so far the page with its title.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

class FindResultViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit FindResultViewController(QObject *parent = nullptr);

  void viewDidLoad() override;

};
