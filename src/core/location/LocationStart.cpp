#include "LocationStart.h"

namespace LocationStart {

std::optional<DeviceLocation> start(std::unique_ptr<LocationManager> &manager, LocationManagerDelegate *delegate) {
  if (!manager) {
    manager = std::make_unique<LocationManager>();
    manager->setDelegate(delegate);
    manager->setDistanceFilter(100);
    manager->setDesiredAccuracy(LocationManager::kAccuracyBest);
  }
  // Both ask nothing more of a manager that is already updating.
  if (manager->offersWhenInUseAuthorization()) manager->requestWhenInUseAuthorization();
  manager->startUpdatingLocation();
  return manager->location();
}

}  // namespace LocationStart
