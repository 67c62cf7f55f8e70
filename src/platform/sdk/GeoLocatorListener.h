#pragma once
// Hears a GeoLocator on the main queue. Not owned.
#include "GeoTypes.h"

class GeoLocator;

namespace GeoLocatorError {
// As the phone reports them: no fix could be had, or location is refused
// (services off, permission denied, no positioning hardware).
inline constexpr int kLocationUnknown = 0;
inline constexpr int kDenied = 1;
}  // namespace GeoLocatorError

class GeoLocatorListener {
 public:
  virtual ~GeoLocatorListener() = default;
  virtual void onWillStart(GeoLocator *locator) {}
  virtual void onLocationUpdated(GeoLocator *locator, const GeoLocation &location) {}
  virtual void onStopped(GeoLocator *locator) {}
  virtual void onLocationFailed(GeoLocator *locator, int error) {}
};
