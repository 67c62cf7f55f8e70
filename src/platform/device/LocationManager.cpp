/*
 * Gives each manager's delegate positions, errors and authorization changes from one device state
 * shared by the whole process. That state is in either device mode, fed by a single Qt positioning
 * source, or simulated mode, fed by the simulate methods. Starting a manager connects it to the
 * shared source or queues the last simulated fix; fixes then pass through hear, which applies the
 * distance filter. The set of live managers serves to spread changes and to decide when the shared
 * source may stop.
 */
#include "LocationManager.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QSet>
#include <cmath>

#include "Clock.h"
#include "Dispatch.h"
#include "LocationManagerDelegate.h"

namespace {
using Status = LocationManager::AuthorizationStatus;

enum class Mode { Device, Simulated };

// The device as every manager of the process sees it.
struct DeviceState {
  Mode mode = Mode::Device;
  bool simulatedEnabled = false;
  // Each mode keeps its own status, so simulating a refusal does not overwrite what the device
  // answered.
  Status simulatedStatus = Status::NotDetermined;
  Status deviceStatus = Status::NotDetermined;
  // Shared by both modes, and therefore cleared when the mode changes.
  std::optional<DeviceLocation> lastFix;
};

DeviceState &device() {
  static DeviceState state;
  return state;
}

QSet<LocationManager *> &allManagers() {
  static QSet<LocationManager *> set;
  return set;
}

bool unusable(QGeoPositionInfoSource::Error e) {
  return e == QGeoPositionInfoSource::AccessError || e == QGeoPositionInfoSource::ClosedError ||
         e == QGeoPositionInfoSource::UpdateTimeoutError;
}

// The device has one positioning source for the whole process. A source
// that is installed but cannot run (no location daemon, no permission) is
// as good as none: once it fails before its first fix, location services
// count as off, as on a phone with location switched off.
struct DeviceSource {
  QGeoPositionInfoSource *source = nullptr;
  bool usable = false;
  bool hadFix = false;
};
constexpr int kProbeTimeoutMs = 10000;

DeviceSource &deviceSource() {
  static DeviceSource d = [] {
    DeviceSource out;
    out.source = QGeoPositionInfoSource::createDefaultSource(QCoreApplication::instance());
    if (!out.source) return out;
    // Counts as usable until an error says otherwise, so location services read as on while the
    // probe below is still waiting.
    out.usable = true;
    QObject::connect(out.source, &QGeoPositionInfoSource::positionUpdated,
                     [](const QGeoPositionInfo &) { deviceSource().hadFix = true; });
    QObject::connect(out.source, &QGeoPositionInfoSource::errorOccurred, [](QGeoPositionInfoSource::Error e) {
      if (e == QGeoPositionInfoSource::AccessError) device().deviceStatus = LocationManager::AuthorizationStatus::Denied;
      if (unusable(e) && !deviceSource().hadFix) deviceSource().usable = false;
    });
    out.source->requestUpdate(kProbeTimeoutMs);
    return out;
  }();
  return d;
}

bool authorized(Status s) { return s == Status::AuthorizedAlways || s == Status::AuthorizedWhenInUse; }
bool refused(Status s) { return s == Status::Denied || s == Status::Restricted; }

void setStatus(Status s) {
  if (device().mode == Mode::Simulated) device().simulatedStatus = s;
  else device().deviceStatus = s;
}

// The limits themselves are valid: (90, 180) passes, while (90.5, 0) and anything NaN or infinite
// fail.
bool validFix(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
         longitude >= -180 && longitude <= 180;
}
}  // namespace

LocationManager::LocationManager(QObject *parent) : QObject(parent) { allManagers().insert(this); }

LocationManager::~LocationManager() {
  // Stops first, so the shared source does not go on running for a manager that no longer exists.
  stopUpdatingLocation();
  allManagers().remove(this);
}

bool LocationManager::locationServicesEnabled() {
  if (device().mode == Mode::Simulated) return device().simulatedEnabled;
  // In device mode the first call creates the source and starts its probe.
  return deviceSource().usable;
}

LocationManager::AuthorizationStatus LocationManager::authorizationStatus() {
  return device().mode == Mode::Simulated ? device().simulatedStatus : device().deviceStatus;
}

void LocationManager::requestWhenInUseAuthorization() {
  // The phone asks only while undecided, and only where it can locate.
  if (authorizationStatus() != Status::NotDetermined || !locationServicesEnabled()) return;
  // No prompt is shown: undecided turns straight into authorized, and every manager is told.
  setStatus(Status::AuthorizedWhenInUse);
  notifyAuthorizationChange();
}

void LocationManager::notifyAuthorizationChange() {
  const Status s = authorizationStatus();
  for (LocationManager *m : allManagers()) {
    // The status is captured now, so the delegate hears the value of this change even if another
    // follows before delivery.
    Dispatch::mainAsync(m, [m, s]() {
      if (m->delegate_) m->delegate_->didChangeAuthorizationStatus(m, s);
    });
  }
}

void LocationManager::startUpdatingLocation() {
  if (updating_) return;
  // Stays set after a failure too, so trying again takes a stop before the next start.
  updating_ = true;
  if (!locationServicesEnabled() || refused(authorizationStatus())) {
    Dispatch::mainAsync(this, [this]() {
      // A stop made before this runs cancels the report.
      if (updating_) fail(kErrorDenied);
    });
    return;
  }
  if (device().mode == Mode::Simulated) {
    Dispatch::mainAsync(this, [this]() {
      // The mode is tested again because useDeviceSource may have been called since. Without a fix
      // the manager stays silent until simulatePosition supplies one.
      if (updating_ && device().mode == Mode::Simulated && device().lastFix) hear(*device().lastFix);
    });
    return;
  }
  startDeviceSource();
}

void LocationManager::startDeviceSource() {
  QGeoPositionInfoSource *source = deviceSource().source;
  if (!deviceSource().usable || !source) {
    // No positioning here: the answer a refused permission gives.
    Dispatch::mainAsync(this, [this]() {
      if (updating_) fail(kErrorDenied);
    });
    return;
  }
  // Connects once per manager; a second connection after a stop and start would deliver every fix
  // twice. The accuracy is therefore read only at the first start: 100 still allows all methods,
  // 1000 only those without satellites.
  if (!source_) {
    source_ = source;
    source->setPreferredPositioningMethods(desiredAccuracy_ <= 100 ? QGeoPositionInfoSource::AllPositioningMethods
                                                                   : QGeoPositionInfoSource::NonSatellitePositioningMethods);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &LocationManager::onDevicePosition);
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
      if (e == QGeoPositionInfoSource::AccessError) {
        setStatus(Status::Denied);
        notifyAuthorizationChange();
      }
      if (unusable(e)) deviceSource().usable = false;
      if (updating_) fail(e == QGeoPositionInfoSource::AccessError ? kErrorDenied : kErrorLocationUnknown);
    });
  }
  source->startUpdates();
}

void LocationManager::onDevicePosition(const QGeoPositionInfo &info) {
  if (!info.isValid()) return;
  const QGeoCoordinate c = info.coordinate();
  if (!validFix(c.latitude(), c.longitude())) return;
  DeviceLocation fix;
  fix.latitude = c.latitude();
  fix.longitude = c.longitude();
  // Zero here means the source gave no accuracy, not a perfect fix.
  fix.horizontalAccuracy =
      info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy) ? info.attribute(QGeoPositionInfo::HorizontalAccuracy) : 0;
  fix.timestamp = Clock::instance().now();
  // Stored even when this manager is not updating, because location() reads it for all managers.
  device().lastFix = fix;
  if (updating_) hear(fix);
}

void LocationManager::stopUpdatingLocation() {
  if (!updating_) return;
  // Cleared before the loop, or this manager would count itself as still wanting updates.
  updating_ = false;
  if (!source_) return;
  // The shared source runs while any manager wants updates.
  for (LocationManager *m : allManagers())
    if (m->updating_ && m->source_) return;
  // With two managers updating from the source, the first stop returns in the loop and the second
  // gets here.
  source_->stopUpdates();
}

std::optional<DeviceLocation> LocationManager::location() const {
  // An undecided status also gives nullopt, not just a refusal.
  if (!locationServicesEnabled() || !authorized(authorizationStatus())) return std::nullopt;
  return device().lastFix;
}

void LocationManager::hear(const DeviceLocation &fix) {
  // Distance is measured from the last delivered fix, so small steps add up. With a filter of 100,
  // a move of 60 is held back, and another 60 in the same direction makes 120 and is delivered.
  // The first fix passes unfiltered.
  if (distanceFilter_ > 0 && lastDelivered_) {
    const double moved = QGeoCoordinate(lastDelivered_->latitude, lastDelivered_->longitude)
                             .distanceTo(QGeoCoordinate(fix.latitude, fix.longitude));
    if (moved < distanceFilter_) return;
  }
  lastDelivered_ = fix;
  if (delegate_) delegate_->didUpdateLocations(this, {fix});
}

void LocationManager::fail(int error) {
  if (delegate_) delegate_->didFailWithError(this, error);
}

void LocationManager::simulateDevice(bool servicesEnabled, AuthorizationStatus status) {
  DeviceState &d = device();
  // Only entering simulation drops the fix; a later change of status keeps the simulated position.
  if (d.mode != Mode::Simulated) d.lastFix.reset();
  d.mode = Mode::Simulated;
  d.simulatedEnabled = servicesEnabled;
  d.simulatedStatus = status;
}

void LocationManager::simulatePosition(double latitude, double longitude, double accuracyMetres) {
  if (!validFix(latitude, longitude)) return;
  DeviceState &d = device();
  if (d.mode != Mode::Simulated) simulateDevice(true, Status::AuthorizedWhenInUse);
  DeviceLocation fix;
  fix.latitude = latitude;
  fix.longitude = longitude;
  fix.horizontalAccuracy = accuracyMetres;
  fix.timestamp = Clock::instance().now();
  d.lastFix = fix;
  for (LocationManager *m : allManagers()) {
    if (!m->updating_) continue;
    Dispatch::mainAsync(m, [m, fix]() {
      // location() is empty if services, permission or the fix were withdrawn after queuing, and
      // then nothing is delivered.
      if (m->updating_ && m->location()) m->hear(fix);
    });
  }
}

// Leaves the mode alone and tells no manager; location() just becomes empty.
void LocationManager::simulateNoFix() { device().lastFix.reset(); }

// A manager started under simulation is not moved over to the source; it needs a stop and a new
// start.
void LocationManager::useDeviceSource() {
  DeviceState &d = device();
  d.mode = Mode::Device;
  d.lastFix.reset();
}
