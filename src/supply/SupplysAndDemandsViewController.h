#pragma once
// The supply and demand home page. Made with the plain initialiser and
// pushed; it lays itself out under the bottom edge only and builds its own
// content.
#include "BaseRootViewController.h"

class SupplysAndDemandsViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit SupplysAndDemandsViewController(QObject *parent = nullptr);
};
