#pragma once
// The member's position report to the API host ("API/RefrshUserPoint"),
// with the address parts the device geocoder finds. One reporter serves the
// app (shared()): the discover hub and the publishing screen report through
// it, and it keeps one 1200-second repeat however many reports succeed.
// Pending work (geocoding, the request, a retry, the repeat) holds the
// reporter, so it outlives an owner that lets it go.
#include <QString>
#include <memory>
#include <optional>

#include "LocationGeocoder.h"
#include "LocationManagerDelegate.h"

class WebError;

class LocationReporter : public LocationManagerDelegate, public std::enable_shared_from_this<LocationReporter> {
 public:
  static constexpr double kRepeatSeconds = 1200;
  static constexpr double kDistanceFilterMetres = 100;
  // A failed request starts the report again while the count is at most this.
  static constexpr int kMaxCountForRetry = 3;

  static std::shared_ptr<LocationReporter> create();
  // The app's reporter: the one alive while anything holds it, else a new one.
  static std::shared_ptr<LocationReporter> shared();
  ~LocationReporter() override;

  // Starts one report of the type "1", "2" or "3". The outcome is not told.
  void updateLocationWithType(const QString &type);

  // Made at the first report that gets past the services check; kept.
  LocationManager *locationManager() const { return locationManager_.get(); }
  // Reports started since the last one that reached the server.
  int updateLocationTimes() const { return updateLocationTimes_; }

  // Preferences keys the report writes.
  static const QString kLocationKey;  // "location"
  static const QString kProvinceKey;  // "province"
  static const QString kCityKey;      // "city"
  static const QString kCountryKey;   // "country" (holds the district)

 private:
  LocationReporter() = default;
  void geocoded(const QString &type, const std::optional<DeviceLocation> &fix, const QList<Placemark> &placemarks);
  void requestFinished(const QString &type, const WebError &error);

  std::unique_ptr<LocationManager> locationManager_;
  int updateLocationTimes_ = 0;
  // Each success arms the repeat anew; an earlier armed one then does nothing.
  quint64 repeatGeneration_ = 0;
};
