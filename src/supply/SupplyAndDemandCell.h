#pragma once
// A post row kept for its name only: its setter neither keeps nor shows the
// record, and no screen makes one.
#include <QVariantMap>

#include "TableViewCell.h"

class SupplyAndDemandCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  using ui::TableViewCell::TableViewCell;

  QVariantMap supplyOrDemandDetail() const { return {}; }
  void setSupplyOrDemandDetail(const QVariantMap &) {}
};
