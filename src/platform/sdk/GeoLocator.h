#pragma once
// The map SDK's location service: start and stop updates, the last fix and a
// listener on the main queue. Backed by Qt Positioning's default source;
// where the device has none, starting reports GeoLocatorError::kDenied, as
// the phone does when location is refused. Tests and the desktop shell feed
// fixed positions through simulatePosition().
#include <QObject>
#include <QPointer>

#include "GeoTypes.h"

class GeoLocatorListener;
class QGeoPositionInfo;
class QGeoPositionInfoSource;

class GeoLocator : public QObject {
  Q_OBJECT
 public:
  explicit GeoLocator(QObject *parent = nullptr);
  ~GeoLocator() override;

  GeoLocatorListener *listener() const { return listener_; }
  void setListener(GeoLocatorListener *listener) { listener_ = listener; }

  // onWillStart at once; the first fix (or the failure) follows on the main queue.
  void startUpdates();
  // onStopped at once when updates were running.
  void stopUpdates();
  bool isUpdating() const { return updating_; }
  // The last fix heard; hasFix() is false before the first.
  GeoLocation lastLocation() const { return last_; }

  // Whether starting can give a fix at all.
  static bool locationServicesEnabled();
  // Every locator (running ones at once, later ones on start) hears this
  // position instead of the device's.
  static void simulatePosition(const GeoCoordinate &at, double accuracyMetres = 10);
  // Every locator fails as if location were refused.
  static void simulateUnavailable();
  // Back to the device's own source.
  static void useDeviceSource();

 private:
  void deliver(const GeoLocation &location);
  void fail(int error);
  void onDevicePosition(const QGeoPositionInfo &info);
  void startDevice();

  GeoLocatorListener *listener_ = nullptr;
  QPointer<QGeoPositionInfoSource> source_;
  bool triedSource_ = false;
  bool updating_ = false;
  GeoLocation last_;
};
