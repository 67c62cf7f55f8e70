#pragma once
// Hears a LocationManager on the main queue. Every operation is optional;
// the delegate is not owned.
#include <QList>

#include "LocationManager.h"

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void didUpdateLocations(LocationManager *manager, const QList<DeviceLocation> &locations) {}
  virtual void didFailWithError(LocationManager *manager, int error) {}
  virtual void didChangeAuthorizationStatus(LocationManager *manager, LocationManager::AuthorizationStatus status) {}
};
