#pragma once
// The device's location manager: services switch, the app's authorisation,
// the when-in-use request, distance filter, accuracy, updates and the last
// fix. Built on Qt Positioning's default source. A device without one (this
// desktop, a phone with location off) reports services off and fails updates
// with kDenied, as the phone does when location is refused. Tests and the
// desktop shell set the device's state and feed fixed positions.
#include <QObject>
#include <QPointer>
#include <optional>

class LocationManagerDelegate;
class QGeoPositionInfo;
class QGeoPositionInfoSource;

// One fix of the device.
struct DeviceLocation {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = 0;  // metres
  double timestamp = 0;           // seconds on the app clock
};

class LocationManager : public QObject {
  Q_OBJECT
 public:
  enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };
  // Error codes of didFailWithError.
  static constexpr int kErrorLocationUnknown = 0;
  static constexpr int kErrorDenied = 1;
  // The best accuracy the device offers, and "every move" as distance filter.
  static constexpr double kAccuracyBest = -1;
  static constexpr double kDistanceFilterNone = -1;

  explicit LocationManager(QObject *parent = nullptr);
  ~LocationManager() override;

  // Whether the device can locate at all.
  static bool locationServicesEnabled();
  // The app's authorisation on this device.
  static AuthorizationStatus authorizationStatus();

  LocationManagerDelegate *delegate() const { return delegate_; }
  void setDelegate(LocationManagerDelegate *delegate) { delegate_ = delegate; }
  double distanceFilter() const { return distanceFilter_; }
  void setDistanceFilter(double metres) { distanceFilter_ = metres; }
  double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }

  // The when-in-use request exists on every device we run on.
  bool offersWhenInUseAuthorization() const { return true; }
  // Asks once; without a prompt on this platform the answer is "when in use"
  // where the device can locate. Delegates hear a change on the main queue.
  void requestWhenInUseAuthorization();

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdating() const { return updating_; }

  // The device's most recent fix; nothing before the first one or while the
  // app may not locate.
  std::optional<DeviceLocation> location() const;

  // ---- the simulated device (tests, desktop shell) ----
  static void simulateDevice(bool servicesEnabled, AuthorizationStatus status);
  // A new fix: it becomes the last one, and running managers hear it.
  static void simulatePosition(double latitude, double longitude, double accuracyMetres = 10);
  // No fix so far.
  static void simulateNoFix();
  // Back to the device's own source and state.
  static void useDeviceSource();

 private:
  void startDeviceSource();
  void onDevicePosition(const QGeoPositionInfo &info);
  void hear(const DeviceLocation &fix);
  void fail(int error);
  static void notifyAuthorizationChange();

  LocationManagerDelegate *delegate_ = nullptr;
  double distanceFilter_ = kDistanceFilterNone;
  double desiredAccuracy_ = kAccuracyBest;
  bool updating_ = false;
  QPointer<QGeoPositionInfoSource> source_;  // the device's, shared
  std::optional<DeviceLocation> lastDelivered_;
};
