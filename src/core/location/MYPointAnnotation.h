#pragma once
// A map marker that carries the record it stands for (a post on the supply
// and demand map).
#include <QVariantMap>

#include "MapPointMarker.h"

class MYPointAnnotation : public MapPointMarker {
  Q_OBJECT
 public:
  using MapPointMarker::MapPointMarker;

  QVariantMap info() const { return info_; }
  void setInfo(const QVariantMap &info) { info_ = info; }

 private:
  QVariantMap info_;
};
