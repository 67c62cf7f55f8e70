#include "SupplysAndDemandsViewController.h"

SupplysAndDemandsViewController::SupplysAndDemandsViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
}
