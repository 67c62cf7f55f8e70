#pragma once
// Address text -> coordinate and coordinate -> address parts, answered on the
// main queue like a network geocoder. Backed by the shipped place table.
#include <QObject>
#include <QPointer>
#include <functional>

#include "GeoTypes.h"

class GeoCoderListener;

class GeoCoder : public QObject {
  Q_OBJECT
 public:
  explicit GeoCoder(QObject *parent = nullptr);

  GeoCoderListener *listener() const { return listener_; }
  // Not owned; the listener in place when an answer arrives hears it.
  void setListener(GeoCoderListener *listener) { listener_ = listener; }

  // False (nothing will be heard) for an empty address. A miss answers with
  // GeoSearchError::kNotFound and the location (0, 0).
  bool geocode(const GeocodeQuery &query);
  // False for a coordinate outside the globe. A point far from every known
  // city answers with GeoSearchError::kNotFound and empty parts.
  bool reverseGeocode(const ReverseGeocodeQuery &query);

  // The same searches with a completion instead of the listener.
  bool geocode(const GeocodeQuery &query, std::function<void(const GeocodeResult &)> completion);
  bool reverseGeocode(const GeoCoordinate &at, std::function<void(const ReverseGeocodeResult &)> completion);
  // Answers not yet delivered are dropped.
  void cancel();

  // The answers themselves, without the queue.
  static GeocodeResult geocodeNow(const GeocodeQuery &query);
  static ReverseGeocodeResult reverseGeocodeNow(const GeoCoordinate &at);

 private:
  void deliver(std::function<void()> fn);
  GeoCoderListener *listener_ = nullptr;
  quint64 generation_ = 0;
};
