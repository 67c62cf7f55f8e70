#pragma once
// The location page of a chat. Send mode locates the member on the phone's
// map, looks up an address for each new position and hands latitude,
// longitude and address to its delegate on "发送". View mode shows a given
// position with one pin. Permission comes from a location manager, fixes
// from the map, addresses from the device geocoder.
#include <QPointer>
#include <QString>
#include <memory>

#include "BaseRootViewController.h"
#include "GeoTypes.h"
#include "LocationManagerDelegate.h"
#include "MapViewDelegate.h"

class LocationGeocoder;

class LocationViewDelegate {
 public:
  virtual ~LocationViewDelegate() = default;
  virtual void sendLocationLatitude(double latitude, double longitude, const QString &address) {}
};

class LocationViewController : public BaseRootViewController,
                               private MapViewDelegate,
                               private LocationManagerDelegate {
  Q_OBJECT
 public:
  // The span of the shown region, in degrees of latitude and of longitude.
  static constexpr double kSpanDegrees = 0.01;

  // Send mode.
  static LocationViewController *initWithNibName(const QString &nibName = {}, const QString &bundle = {});
  // View mode at the coordinate.
  static LocationViewController *initWithLocation(const GeoCoordinate &coordinate);
  // A send-mode page shared by the process, made on the first call.
  static LocationViewController *defaultLocation();
  ~LocationViewController() override;

  LocationViewDelegate *delegate() const { return delegate_; }
  void setDelegate(LocationViewDelegate *delegate) { delegate_ = delegate; }

  // Action of "发送".
  void sendLocation();

  MapView *mapView() const { return mapView_; }
  const std::shared_ptr<PointAnnotation> &annotation() const { return annotation_; }
  LocationManager *locationManager() const { return locationManager_.get(); }
  GeoCoordinate currentLocationCoordinate() const { return currentLocationCoordinate_; }
  bool isSendLocation() const { return isSendLocation_; }
  QString addressString() const { return addressString_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  explicit LocationViewController(bool sendMode, QObject *parent = nullptr);
  void startLocation();
  void removeToLocation(const GeoCoordinate &coordinate);
  void createAnnotationWithCoords(const GeoCoordinate &coordinate);
  void setSendEnabled(bool enabled);

  void mapViewDidUpdateUserLocation(MapView *mapView, const MapUserLocation &location) override;
  void mapViewDidFailToLocateUserWithError(MapView *mapView, int code, const QString &recoverySuggestion) override;
  void didChangeAuthorizationStatus(LocationManager *manager, LocationManager::AuthorizationStatus status) override;

  QPointer<MapView> mapView_;
  std::shared_ptr<PointAnnotation> annotation_;
  std::unique_ptr<LocationManager> locationManager_;
  GeoCoordinate currentLocationCoordinate_;
  bool isSendLocation_ = false;
  QString addressString_;
  LocationViewDelegate *delegate_ = nullptr;
  LocationGeocoder *geocoder_ = nullptr;
};
