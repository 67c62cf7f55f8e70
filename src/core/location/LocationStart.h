#pragma once
// The location manager a page keeps for its place row, set up one way.
#include <memory>
#include <optional>

#include "LocationManager.h"

class LocationManagerDelegate;

namespace LocationStart {

// Makes the page's manager on the first call (100 m between updates, the
// best accuracy, delegate), asks for when-in-use and starts the updates;
// returns the device's last fix.
std::optional<DeviceLocation> start(std::unique_ptr<LocationManager> &manager, LocationManagerDelegate *delegate);

}  // namespace LocationStart
