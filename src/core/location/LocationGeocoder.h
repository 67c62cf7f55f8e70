#pragma once
// The device geocoder: reverse geocoding of a fix into placemarks, answered
// on the main queue. Backed by the map SDK's geocoder and its place table,
// so the app has one set of place data.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "LocationManager.h"

class GeoCoder;

// A found place. A part the geocoder does not know is a null text.
struct Placemark {
  QString name;                // the nearest named place, else the whole address
  QString administrativeArea;  // province
  QString locality;            // city
  QString subLocality;         // district
};

class LocationGeocoder : public QObject {
  Q_OBJECT
 public:
  static constexpr int kErrorNone = 0;
  static constexpr int kErrorNoResult = 8;
  static constexpr int kErrorCanceled = 10;
  using Completion = std::function<void(const QList<Placemark> &placemarks, int error)>;

  explicit LocationGeocoder(QObject *parent = nullptr);
  ~LocationGeocoder() override;

  // The completion always runs once, on the main queue: with the placemarks,
  // or with no placemark and an error (nothing found, no location given,
  // cancelled). A geocoder answers one search at a time; a new search
  // cancels the one in flight.
  void reverseGeocodeLocation(const std::optional<DeviceLocation> &location, Completion completion);
  // The search in flight ends with kErrorCanceled.
  void cancelGeocode();
  bool isGeocoding() const { return static_cast<bool>(pending_); }

 private:
  void finish(quint64 search, const QList<Placemark> &placemarks, int error);
  GeoCoder *coder_;
  Completion pending_;
  quint64 search_ = 0;
};
