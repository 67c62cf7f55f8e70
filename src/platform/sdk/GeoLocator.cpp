/*
 * Feeds a listener with fixes from the device's position source or from a simulated position, as
 * chosen by a mode that all locators share. startUpdates() reads the mode and either posts an
 * answer or starts the device source. Posted calls and source callbacks check updating_ again when
 * they run, so a stop in between silences them. Fixes leave through deliver() and errors through
 * fail(), which leaves updating_ set.
 */
#include "GeoLocator.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QSet>

#include "Clock.h"
#include "Dispatch.h"
#include "GeoLocatorListener.h"

namespace {
enum class Mode { Device, Simulated, Unavailable };
Mode gMode = Mode::Device;
GeoLocation gSimulated;
// Running locators are found through this set, so the constructor and destructor must keep it
// exact.
QSet<GeoLocator *> &allLocators() {
  static QSet<GeoLocator *> set;
  return set;
}
}  // namespace

GeoLocator::GeoLocator(QObject *parent) : QObject(parent) { allLocators().insert(this); }

GeoLocator::~GeoLocator() { allLocators().remove(this); }

bool GeoLocator::locationServicesEnabled() {
  switch (gMode) {
    case Mode::Simulated: return true;
    case Mode::Unavailable: return false;
    case Mode::Device: return !QGeoPositionInfoSource::availableSources().isEmpty();
  }
  return false;
}

void GeoLocator::simulatePosition(const GeoCoordinate &at, double accuracyMetres) {
  gMode = Mode::Simulated;
  gSimulated.coordinate = at;
  gSimulated.horizontalAccuracy = accuracyMetres;
  for (GeoLocator *l : allLocators()) {
    if (!l->updating_) continue;
    Dispatch::mainAsync(l, [l]() {
      // The position is read when the call runs, not when it is posted: two quick
      // simulatePosition() calls deliver the second position twice.
      if (l->updating_ && gMode == Mode::Simulated) l->deliver(gSimulated);
    });
  }
}

void GeoLocator::simulateUnavailable() { gMode = Mode::Unavailable; }

void GeoLocator::useDeviceSource() { gMode = Mode::Device; }

void GeoLocator::startUpdates() {
  if (updating_) return;
  // Set before the listener is told, so that a nested startUpdates() from onWillStart() returns at
  // once.
  updating_ = true;
  if (listener_) listener_->onWillStart(this);
  switch (gMode) {
    case Mode::Simulated:
      Dispatch::mainAsync(this, [this]() {
        if (updating_ && gMode == Mode::Simulated) deliver(gSimulated);
      });
      break;
    case Mode::Unavailable:
      Dispatch::mainAsync(this, [this]() {
        if (updating_) fail(GeoLocatorError::kDenied);
      });
      break;
    case Mode::Device:
      startDevice();
      break;
  }
}

void GeoLocator::startDevice() {
  if (!triedSource_) {
    // Creation is tried once per locator; later starts reuse the source, or its absence, and do
    // not connect the signals again.
    triedSource_ = true;
    source_ = QGeoPositionInfoSource::createDefaultSource(this);
    if (source_) {
      connect(source_, &QGeoPositionInfoSource::positionUpdated, this, &GeoLocator::onDevicePosition);
      connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
        if (!updating_) return;
        fail(e == QGeoPositionInfoSource::AccessError ? GeoLocatorError::kDenied : GeoLocatorError::kLocationUnknown);
      });
    }
  }
  if (!source_) {
    // No positioning on this device: the same answer as a refused permission.
    Dispatch::mainAsync(this, [this]() {
      if (updating_) fail(GeoLocatorError::kDenied);
    });
    return;
  }
  source_->startUpdates();
}

void GeoLocator::onDevicePosition(const QGeoPositionInfo &info) {
  if (!updating_ || !info.isValid()) return;
  GeoLocation loc;
  loc.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
  // A source that gives no accuracy yields 0 here, the same value as a perfect fix.
  loc.horizontalAccuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                               ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                               : 0;
  deliver(loc);
}

void GeoLocator::stopUpdates() {
  if (!updating_) return;
  updating_ = false;
  if (source_) source_->stopUpdates();
  if (listener_) listener_->onStopped(this);
}

void GeoLocator::deliver(const GeoLocation &location) {
  last_ = location;
  // Device and simulated fixes alike are stamped with the application's clock; the time reported
  // by the source is not used.
  last_.timestamp = Clock::instance().now();
  if (listener_) listener_->onLocationUpdated(this, last_);
}

void GeoLocator::fail(int error) {
  // The phone keeps the service "running" after a refusal; so do we, so that
  // a later stopUpdates() still balances the start.
  if (listener_) listener_->onLocationFailed(this, error);
}
