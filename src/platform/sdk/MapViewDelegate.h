#pragma once
// Hears a MapView on the main thread. Every operation is optional; the
// delegate is not owned.
#include <QString>

#include "MapView.h"

class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  virtual void mapViewDidUpdateUserLocation(MapView *mapView, const MapUserLocation &location) {}
  // `code` is one of MapView's error codes; `recoverySuggestion` is a text
  // for the member.
  virtual void mapViewDidFailToLocateUserWithError(MapView *mapView, int code, const QString &recoverySuggestion) {}
};
